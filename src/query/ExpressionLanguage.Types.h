#pragma once
// The vocabulary of list filters: the twenty conditions with their query-string codes and
// descriptions, one parsed filter entry and one ordering entry.

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// The ordinals are part of the contract: an unknown code maps to the last member, and the
// negated conditions are NAO_NULO and INTERVALO_NAO .. SEQUENCIA_NAO.
enum class TCondicaoFiltro {
  IGUAL,
  MAIOR,
  MAIOR_IGUAL,
  MENOR,
  MENOR_IGUAL,
  DIFERENTE,
  INTERVALO,
  COMECE,
  CONTENHA,
  TERMINE,
  NAO_NULO,
  NULO,
  SEQUENCIA,
  INTERVALO_NAO,
  COMECE_NAO,
  CONTENHA_NAO,
  TERMINE_NAO,
  SEQUENCIA_NAO,
  MES_IGUAL,
  ANO_IGUAL,
};

class TCondicaoFiltroHelper {
 public:
  // Exact, case-sensitive match against the codes; anything else is ANO_IGUAL.
  static TCondicaoFiltro FromCode(std::string_view ACode);
  static std::string ToCode(TCondicaoFiltro ACondition);
  static std::string ToDescription(TCondicaoFiltro ACondition);
  static bool IsNegated(TCondicaoFiltro ACondition);
  // Values a filter needs at least: none for IGUAL, NAO_NULO and NULO, two for an interval.
  static int ValuesNeeded(TCondicaoFiltro ACondition);
};

// One entry of "fields" or "commands".
struct TFilter {
  std::string FieldName;  // field reference; empty for a command
  std::string FieldId;    // empty for a field filter; the command id otherwise
  TCondicaoFiltro Condition = TCondicaoFiltro::IGUAL;
  std::vector<std::string> Filters;  // the values, as written
};

// One entry of "sort".
struct TOrdenation {
  std::string FieldName;   // ordering expression as written (validated)
  std::string Ordenation;  // "asc", "desc" or empty
};

}  // namespace vorn

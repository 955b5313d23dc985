/*
 * Translates filter conditions to and from their codes and descriptions, and tells how many values
 * each needs. One table serves both directions: FromCode turns a position into a condition and
 * TextOf turns a condition into a position, so the table and the enum must change together.
 */
#include "ExpressionLanguage.Types.h"

#include <array>

namespace vorn {
namespace {

struct TConditionText {
  std::string_view Code;
  std::string_view Description;
};

// In ordinal order.
constexpr std::array<TConditionText, 20> kConditions{{
    {"eq", "Igual"},
    {"gt", "Maior"},
    {"ge", "Maior ou igual"},
    {"lt", "Menor"},
    {"le", "Menor ou igual"},
    {"ne", "Diferente"},
    {"gap", "Intervalo"},
    {"begin", "Que comece"},
    {"c", "Que contenha"},
    {"eeq", "Que termine"},
    {"nnull", "Que não seja nulo"},
    {"null", "Nulo"},
    {"seq", "Conjunto"},
    {"ngap", "Fora do Intervalo"},
    {"nbegin", "Que não comece"},
    {"nc", "Que não contenha"},
    {"neeq", "Que não termine"},
    {"nseq", "Fora do Conjunto"},
    {"meq", "Mês igual"},
    {"yeq", "Ano igual"},
}};

// A value cast from outside the enum, such as 20, makes at() throw std::out_of_range.
const TConditionText& TextOf(TCondicaoFiltro ACondition) {
  return kConditions.at(static_cast<std::size_t>(ACondition));
}

}  // namespace

TCondicaoFiltro TCondicaoFiltroHelper::FromCode(std::string_view ACode) {
  for (std::size_t i = 0; i < kConditions.size(); ++i)
    if (kConditions[i].Code == ACode) return static_cast<TCondicaoFiltro>(i);
  // The caller cannot tell this from a real "yeq": "EQ" ends here too.
  return TCondicaoFiltro::ANO_IGUAL;
}

std::string TCondicaoFiltroHelper::ToCode(TCondicaoFiltro ACondition) {
  return std::string(TextOf(ACondition).Code);
}

std::string TCondicaoFiltroHelper::ToDescription(TCondicaoFiltro ACondition) {
  return std::string(TextOf(ACondition).Description);
}

bool TCondicaoFiltroHelper::IsNegated(TCondicaoFiltro ACondition) {
  const int ordinal = static_cast<int>(ACondition);
  // DIFERENTE, ordinal 5, does not count as negated; its description carries its own wording.
  return ordinal == 10 || (ordinal >= 13 && ordinal <= 17);
}

int TCondicaoFiltroHelper::ValuesNeeded(TCondicaoFiltro ACondition) {
  switch (ACondition) {
    case TCondicaoFiltro::IGUAL:
    case TCondicaoFiltro::NAO_NULO:
    case TCondicaoFiltro::NULO:
      return 0;
    case TCondicaoFiltro::INTERVALO:
    case TCondicaoFiltro::INTERVALO_NAO:
      // The lower and the upper end, read as values 0 and 1.
      return 2;
    default:
      return 1;
  }
}

}  // namespace vorn

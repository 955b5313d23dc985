#include "Request.Params.Condition.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/trim.hpp>

namespace vorn {
namespace {

using platform::TFieldType;
using C = TCondicaoFiltro;

bool IsLike(C ACondition) {
  return ACondition == C::COMECE || ACondition == C::CONTENHA || ACondition == C::TERMINE ||
         ACondition == C::COMECE_NAO || ACondition == C::CONTENHA_NAO ||
         ACondition == C::TERMINE_NAO;
}

bool IsInterval(C ACondition) {
  return ACondition == C::INTERVALO || ACondition == C::INTERVALO_NAO;
}

bool IsSet(C ACondition) {
  return ACondition == C::SEQUENCIA || ACondition == C::SEQUENCIA_NAO;
}

bool IsCommand(const TFilter& AFilter) {
  return !AFilter.FieldId.empty();
}

std::string NotWord(C ACondition) {
  return TCondicaoFiltroHelper::IsNegated(ACondition) ? " not " : "";
}

// The operator of the six plain comparisons; empty for every other condition.
std::string ComparisonOperator(C ACondition) {
  switch (ACondition) {
    case C::IGUAL:
      return "=";
    case C::MAIOR:
      return ">";
    case C::MAIOR_IGUAL:
      return ">=";
    case C::MENOR:
      return "<";
    case C::MENOR_IGUAL:
      return "<=";
    case C::DIFERENTE:
      return "<>";
    default:
      return "";
  }
}

std::string LikePattern(C ACondition, const std::string& AValue) {
  switch (ACondition) {
    case C::COMECE:
    case C::COMECE_NAO:
      return AValue + "%";
    case C::CONTENHA:
    case C::CONTENHA_NAO:
      return "%" + AValue + "%";
    default:
      return "%" + AValue;
  }
}

std::string Value(const TFilter& AFilter, std::size_t AIndex) {
  return AIndex < AFilter.Filters.size() ? AFilter.Filters[AIndex] : "";
}

// The only way a value reaches a condition's text: as a placeholder whose parameter is recorded
// in the same step.
class TValueWriter {
 public:
  std::string Write(const std::string& AName, std::optional<std::string> AValue,
                    std::optional<TFieldType> AForcedType = std::nullopt) {
    FParams.push_back({AName, std::move(AValue), AForcedType});
    return ":" + AName;
  }

  std::vector<TBoundParam> TakeParams() { return std::move(FParams); }

 private:
  std::vector<TBoundParam> FParams;
};

// What a condition is written of: the filter, the text it compares and its parameters' base name.
struct TConditionOf {
  const TFilter& Filter;
  const std::string& Subject;
  const std::string& Param;
};

// The value of a plain comparison. Without one (only IGUAL may lack it) the comparison matches no
// row: its parameter is bound as NULL, unless the text names none (a command without "?").
std::string Comparand(const TConditionOf& AOf, TValueWriter& AWriter) {
  const TFilter& filter = AOf.Filter;
  if (!filter.Filters.empty()) return AWriter.Write(AOf.Param, filter.Filters.front());
  if (IsCommand(filter) && AOf.Subject.find('?') == std::string::npos) return "";
  return AWriter.Write(AOf.Param, std::nullopt);
}

// Every condition but a set: one piece.
std::string ConditionText(const TConditionOf& AOf, TValueWriter& AWriter) {
  const TFilter& filter = AOf.Filter;
  const C condition = filter.Condition;
  const std::string& field = AOf.Subject;
  const std::string& param = AOf.Param;
  if (condition == C::MES_IGUAL || condition == C::ANO_IGUAL) {
    const std::string part = condition == C::MES_IGUAL ? "month" : "year";
    return " and extract(" + part + " from " + field +
           ") = " + AWriter.Write(param, Value(filter, 0), TFieldType::ftInteger);
  }
  std::string tail;  // what follows the field, or replaces "?" in a command
  if (const std::string op = ComparisonOperator(condition); !op.empty()) {
    tail = " " + op + " " + Comparand(AOf, AWriter);
  } else if (IsLike(condition)) {
    tail = " " + NotWord(condition) + " like " +
           AWriter.Write(param, LikePattern(condition, Value(filter, 0)));
  } else if (IsInterval(condition)) {
    const std::string first = AWriter.Write("FIRST_VALUE_" + param, Value(filter, 0));
    const std::string second = AWriter.Write("SECOND_VALUE_" + param, Value(filter, 1));
    tail = " " + NotWord(condition) + " between " + first + " and " + second;
  } else if (condition == C::NAO_NULO) {
    tail = " is not null";
  } else if (condition == C::NULO) {
    tail = " is null";
  }
  if (IsCommand(filter)) return " and " + boost::algorithm::replace_all_copy(field, "?", tail);
  const bool nullTest = condition == C::NAO_NULO || condition == C::NULO;
  return " and " + field + tail + (nullTest ? " " : "");
}

// A set: the opening, one piece per value, the closing bracket.
std::vector<std::string> SetPieces(const TConditionOf& AOf, TValueWriter& AWriter) {
  const TFilter& filter = AOf.Filter;
  const std::string notWord = NotWord(filter.Condition);
  std::string opening = " and " + AOf.Subject + " " + notWord + " in ( ";
  std::string closing = ")";
  if (IsCommand(filter)) {
    opening = boost::algorithm::trim_right_copy(
        " and " + boost::algorithm::replace_all_copy(AOf.Subject, "?", " " + notWord + " in (") +
        " ");
    // A command ending in its own bracket (a sub-select) keeps it after the value list.
    if (opening.ends_with(")")) {
      opening.pop_back();
      closing = "))";
    }
  }
  std::vector<std::string> pieces{opening};
  for (std::size_t i = 0; i < filter.Filters.size(); ++i)
    pieces.push_back((i == 0 ? "" : ", ") +
                     AWriter.Write(AOf.Param + "_" + std::to_string(i), filter.Filters[i]));
  pieces.push_back(closing);
  return pieces;
}

}  // namespace

TSqlFragment RenderCondition(const TFilter& AFilter, const std::string& ASubject,
                             const std::string& AParam) {
  const TConditionOf of{AFilter, ASubject, AParam};
  TValueWriter writer;
  std::vector<std::string> pieces = IsSet(AFilter.Condition)
                                        ? SetPieces(of, writer)
                                        : std::vector<std::string>{ConditionText(of, writer)};
  return {std::move(pieces), writer.TakeParams()};
}

}  // namespace vorn

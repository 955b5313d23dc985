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

// The value of a plain comparison. Without one (only IGUAL may lack it) the comparison matches no
// row: its parameter is bound as NULL, unless the text names none (a command without "?").
std::string Comparand(const TFilter& AFilter, TValueWriter& AWriter) {
  if (!AFilter.Filters.empty()) return AWriter.Write(AFilter.MacroField, AFilter.Filters.front());
  if (IsCommand(AFilter) && AFilter.FieldName.find('?') == std::string::npos) return "";
  return AWriter.Write(AFilter.MacroField, std::nullopt);
}

// Every condition but a set: one piece.
std::string ConditionText(const TFilter& AFilter, TValueWriter& AWriter) {
  const C condition = AFilter.Condition;
  const std::string& field = AFilter.FieldName;
  const std::string& param = AFilter.MacroField;
  if (condition == C::MES_IGUAL || condition == C::ANO_IGUAL) {
    const std::string part = condition == C::MES_IGUAL ? "month" : "year";
    return " and extract(" + part + " from " + field +
           ") = " + AWriter.Write(param, Value(AFilter, 0), TFieldType::ftInteger);
  }
  std::string tail;  // what follows the field, or replaces "?" in a command
  if (const std::string op = ComparisonOperator(condition); !op.empty()) {
    tail = " " + op + " " + Comparand(AFilter, AWriter);
  } else if (IsLike(condition)) {
    tail = " " + NotWord(condition) + " like " +
           AWriter.Write(param, LikePattern(condition, Value(AFilter, 0)));
  } else if (IsInterval(condition)) {
    const std::string first = AWriter.Write("FIRST_VALUE_" + param, Value(AFilter, 0));
    const std::string second = AWriter.Write("SECOND_VALUE_" + param, Value(AFilter, 1));
    tail = " " + NotWord(condition) + " between " + first + " and " + second;
  } else if (condition == C::NAO_NULO) {
    tail = " is not null";
  } else if (condition == C::NULO) {
    tail = " is null";
  }
  if (IsCommand(AFilter)) return " and " + boost::algorithm::replace_all_copy(field, "?", tail);
  const bool nullTest = condition == C::NAO_NULO || condition == C::NULO;
  return " and " + field + tail + (nullTest ? " " : "");
}

// A set: the opening, one piece per value, the closing bracket.
std::vector<std::string> SetPieces(const TFilter& AFilter, TValueWriter& AWriter) {
  const std::string notWord = NotWord(AFilter.Condition);
  std::string opening = " and " + AFilter.FieldName + " " + notWord + " in ( ";
  std::string closing = ")";
  if (IsCommand(AFilter)) {
    opening = boost::algorithm::trim_right_copy(
        " and " +
        boost::algorithm::replace_all_copy(AFilter.FieldName, "?", " " + notWord + " in (") + " ");
    // A command ending in its own bracket (a sub-select) keeps it after the value list.
    if (opening.ends_with(")")) {
      opening.pop_back();
      closing = "))";
    }
  }
  std::vector<std::string> pieces{opening};
  for (std::size_t i = 0; i < AFilter.Filters.size(); ++i)
    pieces.push_back(
        (i == 0 ? "" : ", ") +
        AWriter.Write(AFilter.MacroField + "_" + std::to_string(i), AFilter.Filters[i]));
  pieces.push_back(closing);
  return pieces;
}

}  // namespace

TSqlFragment RenderCondition(const TFilter& AFilter) {
  TValueWriter writer;
  std::vector<std::string> pieces = IsSet(AFilter.Condition)
                                        ? SetPieces(AFilter, writer)
                                        : std::vector<std::string>{ConditionText(AFilter, writer)};
  return {std::move(pieces), writer.TakeParams()};
}

}  // namespace vorn

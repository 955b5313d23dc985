#include "Utils.DataSetUtils.h"

#include "Text.h"

namespace vorn {
std::string TDataSetUtils::GetEmptySQL(const platform::TQuery& AQuery) {
  std::string condition;
  for (const auto& def : AQuery.FieldDefs()) {
    const bool blankOrigin = platform::IsBlank(def.Origin);
    if (!def.InKey || blankOrigin) continue;
    if (!condition.empty()) condition += " and ";
    condition += def.Origin + " is null";
  }
  if (condition.empty()) condition = "1 <> 1";
  return (AQuery.Slots().ConditionsFollowWithAnd ? " and " : " where ") + std::string(" ") +
         condition;
}

std::string TDataSetUtils::AsString(const platform::TValue& AValue) {
  if (const auto* text = std::get_if<std::string>(&AValue)) return *text;
  if (const auto* small = std::get_if<std::int32_t>(&AValue)) return std::to_string(*small);
  if (const auto* large = std::get_if<std::int64_t>(&AValue)) return std::to_string(*large);
  return "";
}

}  // namespace vorn

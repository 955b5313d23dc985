#include "Utils.DataSetUtils.h"

#include "Text.h"

#include <algorithm>
#include <string_view>

namespace vorn {
namespace {

std::string RemoveDoubleBlanks(std::string_view AText) {
  std::string result;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == ' ' && i + 1 < AText.size() && AText[i + 1] == ' ') {
      ++i;
      continue;
    }
    result += AText[i];
  }
  return result;
}

// "( select" becomes "(select" and "x )" becomes "x)", so sub-selects are found by "(select".
std::string TightenBrackets(std::string_view AText) {
  std::string result;
  bool started = false;  // the copy holds a non-blank character
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (platform::IsSpace(c) && started &&
        (result.back() == '(' || (i + 1 < AText.size() && AText[i + 1] == ')')))
      continue;
    result += c;
    started = started || !platform::IsSpace(c);
  }
  return result;
}

std::string DropSubSelects(std::string_view AText) {
  const std::string lower = platform::Lower(AText);
  std::string kept;
  int depth = 0;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (depth == 0) {
      if (c == '(' && lower.compare(i + 1, 6, "select") == 0)
        ++depth;
      else
        kept += c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    }
  }
  return kept;
}

std::size_t CountOf(const std::string& AText, std::string_view AWord) {
  std::size_t count = 0;
  for (auto at = AText.find(AWord); at != std::string::npos; at = AText.find(AWord, at + 1))
    ++count;
  return count;
}

}  // namespace

std::string TDataSetUtils::WhereAnd(const std::string& ASQL) {
  const std::string top =
      platform::Lower(DropSubSelects(TightenBrackets(RemoveDoubleBlanks(ASQL))));
  if (CountOf(top, "select") >= 2) return " and ";
  return top.find("where") != std::string::npos ? " and " : " where ";
}

std::string TDataSetUtils::GetEmptySQL(const platform::TQuery& AQuery) {
  std::string condition;
  for (const auto& def : AQuery.FieldDefs()) {
    const bool blankOrigin = platform::IsBlank(def.Origin);
    if (!def.InKey || blankOrigin) continue;
    if (!condition.empty()) condition += " and ";
    condition += def.Origin + " is null";
  }
  if (condition.empty()) condition = "1 <> 1";
  return WhereAnd(AQuery.Text()) + " " + condition;
}

std::string TDataSetUtils::AsString(const platform::TValue& AValue) {
  if (const auto* text = std::get_if<std::string>(&AValue)) return *text;
  if (const auto* small = std::get_if<std::int32_t>(&AValue)) return std::to_string(*small);
  if (const auto* large = std::get_if<std::int64_t>(&AValue)) return std::to_string(*large);
  return "";
}

}  // namespace vorn

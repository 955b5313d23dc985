/*
 * Tries text, then 32-bit, then 64-bit integers; get_if gives null on a mismatch, so other values
 * reach the empty text.
 */
#include "Utils.DataSetUtils.h"

namespace vorn {

std::string TDataSetUtils::AsString(const platform::TValue& AValue) {
  if (const auto* text = std::get_if<std::string>(&AValue)) return *text;
  if (const auto* small = std::get_if<std::int32_t>(&AValue)) return std::to_string(*small);
  if (const auto* large = std::get_if<std::int64_t>(&AValue)) return std::to_string(*large);
  return "";
}

}  // namespace vorn

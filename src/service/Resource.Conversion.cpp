/*
 * Screens numeric path text: StrToInt64 converts it or throws, while RefuseFraction converts
 * nothing and throws only for text that is a number but not a 64-bit whole one.
 */
#include "Resource.Conversion.h"

#include "Text.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace vorn {

namespace {

[[noreturn]] void NotAnInteger(const std::string& AText, const char* ATypeName) {
  throw EConvertError("'" + AText + "' is not a valid integer value for " + ATypeName + " type");
}

}  // namespace

std::int64_t StrToInt64(const std::string& AText) {
  const auto value = platform::ParseSignedWholeNumber<std::int64_t>(AText);
  if (!value) NotAnInteger(AText, "Int64");
  return *value;
}

void RefuseFraction(const std::string& AText, const char* ATypeName) {
  std::string_view text = platform::Trim(AText);
  // from_chars accepts no leading plus, so without this "+1.5" would not be recognised as a number
  // and would slip through.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // "1.5" is consumed to its end and refused below; "1.5x" leaves a rest, is no number and passes.
  const bool isNumber = !text.empty() && error == std::errc{} && end == text.data() + text.size();
  if (isNumber && !platform::ParseWholeNumber<std::int64_t>(text)) NotAnInteger(AText, ATypeName);
}

}  // namespace vorn

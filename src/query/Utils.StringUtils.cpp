/*
 * Keeps only a text's ASCII digits, so "123.456.789-01" becomes "12345678901".
 */
#include "Utils.StringUtils.h"

namespace vorn {

std::string TStringUtils::ExtractNumber(const std::string& AText) {
  std::string digits;
  for (const char c : AText)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

}  // namespace vorn

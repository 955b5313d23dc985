#pragma once

#include <string>

namespace vorn {

class TStringUtils {
 public:
  // The digits "0" to "9" of the text, in order.
  static std::string ExtractNumber(const std::string& AText);
};

}  // namespace vorn

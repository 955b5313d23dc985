#pragma once

#include <string>

namespace vorn {

class TMascaras {
 public:
  // "12345678901" -> "123.456.789-01"; a text holding "." or "-" is returned unchanged.
  static std::string CPF(const std::string& AText);
};

}  // namespace vorn

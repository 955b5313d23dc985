#pragma once
// The system's yes/no flag; its text form is "S" or "N".

#include <string>

namespace vorn {

enum class TSimNao { Nao, Sim };

class TSimNaoHelper {
 public:
  static std::string ToString(TSimNao AValue);
  // "S" is yes; any other text, lower-case "s" included, is no.
  static TSimNao FromString(const std::string& AText);
};

}  // namespace vorn

#pragma once
// Addresses of the authentication and workflow services, derived from the base addresses of the
// settings file. No state: every call reads the settings file afresh.

#include <string>

namespace vorn {

class TBaseURL {
 public:
  // "urlBase" / "urlBaseExterna" as text, "/" appended unless already there (absent gives "/").
  static std::string GetBaseURLInterna();
  static std::string GetBaseURLExterna();
  // Internal or external base followed by "api/auth/" / "api/fluxo/".
  static std::string Auth(bool AInterno, bool AForceUseConfig);
  static std::string Fluxo(bool AInterno, bool AForceUseConfig);
};

}  // namespace vorn

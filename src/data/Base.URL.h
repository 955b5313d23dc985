#pragma once
// Addresses of the authentication and workflow services, derived from the base addresses of the
// settings file. No state: every call reads the settings file afresh.

#include <string>

namespace vorn {

// Every call reads the settings file ASettingsFile.
class TBaseURL {
 public:
  // "urlBase" / "urlBaseExterna" as text, "/" appended unless already there (absent gives "/").
  static std::string GetBaseURLInterna(const std::string& ASettingsFile);
  static std::string GetBaseURLExterna(const std::string& ASettingsFile);
  // Internal or external base followed by "api/auth/" / "api/fluxo/".
  static std::string Auth(const std::string& ASettingsFile, bool AInterno, bool AForceUseConfig);
  static std::string Fluxo(const std::string& ASettingsFile, bool AInterno, bool AForceUseConfig);
};

}  // namespace vorn

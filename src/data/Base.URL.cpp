#include "Base.URL.h"

#include "Settings.File.h"

#include <string_view>

namespace vorn {
namespace {

std::string ReadBase(const std::string& ASettingsFile, std::string_view AKey) {
  std::string base = TSettings::Text(TSettings::Read(ASettingsFile), AKey);
  if (!base.ends_with('/')) base += '/';
  return base;
}

// The service always runs as the deployed service, so the configured base applies whether or
// not AForceUseConfig asks for it. Both bases are read, as both must be readable.
std::string ServiceAddress(const std::string& ASettingsFile, bool AInterno,
                           std::string_view APath) {
  std::string interna = TBaseURL::GetBaseURLInterna(ASettingsFile);
  std::string externa = TBaseURL::GetBaseURLExterna(ASettingsFile);
  return (AInterno ? interna : externa) + std::string(APath);
}

}  // namespace

std::string TBaseURL::GetBaseURLInterna(const std::string& ASettingsFile) {
  return ReadBase(ASettingsFile, "urlBase");
}
std::string TBaseURL::GetBaseURLExterna(const std::string& ASettingsFile) {
  return ReadBase(ASettingsFile, "urlBaseExterna");
}

std::string TBaseURL::Auth(const std::string& ASettingsFile, bool AInterno, bool) {
  return ServiceAddress(ASettingsFile, AInterno, "api/auth/");
}
std::string TBaseURL::Fluxo(const std::string& ASettingsFile, bool AInterno, bool) {
  return ServiceAddress(ASettingsFile, AInterno, "api/fluxo/");
}

}  // namespace vorn

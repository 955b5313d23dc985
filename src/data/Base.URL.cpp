#include "Base.URL.h"

#include "Settings.File.h"

#include <string_view>

namespace vorn {
namespace {

std::string ReadBase(std::string_view AKey) {
  std::string base = TSettings::Text(TSettings::Read(), AKey);
  if (!base.ends_with('/')) base += '/';
  return base;
}

// The service always runs as the deployed service, so the configured base applies whether or
// not AForceUseConfig asks for it. Both bases are read, as both must be readable.
std::string ServiceAddress(bool AInterno, std::string_view APath) {
  std::string interna = TBaseURL::GetBaseURLInterna();
  std::string externa = TBaseURL::GetBaseURLExterna();
  return (AInterno ? interna : externa) + std::string(APath);
}

}  // namespace

std::string TBaseURL::GetBaseURLInterna() {
  return ReadBase("urlBase");
}
std::string TBaseURL::GetBaseURLExterna() {
  return ReadBase("urlBaseExterna");
}

std::string TBaseURL::Auth(bool AInterno, bool) {
  return ServiceAddress(AInterno, "api/auth/");
}
std::string TBaseURL::Fluxo(bool AInterno, bool) {
  return ServiceAddress(AInterno, "api/fluxo/");
}

}  // namespace vorn

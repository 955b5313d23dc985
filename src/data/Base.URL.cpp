#include "Base.URL.h"

namespace vorn {

std::string BaseUrl(const TSettings& ASettings, TServiceBase ABase) {
  std::string base = ABase == TServiceBase::Interna ? ASettings.UrlBase : ASettings.UrlBaseExterna;
  if (!base.ends_with('/')) base += '/';
  return base;
}

// The service always runs as the deployed service: the configured base applies.
std::string AuthUrl(const TSettings& ASettings, TServiceBase ABase) {
  return BaseUrl(ASettings, ABase) + "api/auth/";
}

std::string FluxoUrl(const TSettings& ASettings, TServiceBase ABase) {
  return BaseUrl(ASettings, ABase) + "api/fluxo/";
}

}  // namespace vorn

#pragma once
// Addresses of the authentication and workflow services, derived from the base addresses of the
// settings.

#include "Settings.File.h"

#include <string>

namespace vorn {

// Which base address a service is reached by: the one the deployment's services use among
// themselves ("urlBase"), or the one seen from outside ("urlBaseExterna").
enum class TServiceBase { Interna, Externa };

// "urlBase" / "urlBaseExterna", "/" appended unless already there (absent gives "/").
std::string BaseUrl(const TSettings& ASettings, TServiceBase ABase);
// The base followed by "api/auth/" / "api/fluxo/".
std::string AuthUrl(const TSettings& ASettings, TServiceBase ABase);
std::string FluxoUrl(const TSettings& ASettings, TServiceBase ABase);

}  // namespace vorn

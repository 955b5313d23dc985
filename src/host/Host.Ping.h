#pragma once
// GET <name>: the service's status, without a token.

#include "Host.Status.h"
#include "Http.Router.h"

#include <memory>
#include <string>
#include <string_view>

namespace vorn {

// The path a diagnostic route is registered under: AName trimmed, with one trailing "/" removed
// (a leading "/" stays), so "log" becomes "log" below the prefix.
std::string RoutePath(std::string_view AName);

// GET AName answering 200 with AStatus, the status of the running service, which the route shares.
void RegisterPingRoute(platform::TRouter& ARouter, std::string_view AName,
                       std::shared_ptr<const TServiceStatus> AStatus);

}  // namespace vorn

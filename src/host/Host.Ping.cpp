#include "Host.Ping.h"

#include "Text.h"

#include <utility>

namespace vorn {

std::string RoutePath(std::string_view AName) {
  std::string path(platform::Trim(AName));
  if (path.ends_with('/')) path.pop_back();
  return path;
}

void RegisterPingRoute(platform::TRouter& ARouter, std::string_view AName,
                       std::shared_ptr<const TServiceStatus> AStatus) {
  ARouter.Get(RoutePath(AName), [status = std::move(AStatus)](platform::THttpRequest&,
                                                              platform::THttpResponse& AResponse) {
    AResponse.Status = 200;
    AResponse.SendJson(status->GetStatus());
  });
}

}  // namespace vorn

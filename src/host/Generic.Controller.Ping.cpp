#include "Generic.Controller.Ping.h"

#include "Generic.Controller.Utils.h"
#include "Host.Status.h"

namespace vorn {

std::shared_ptr<IGenericPingController> TGenericPingController::New() {
  return std::make_shared<TGenericPingController>();
}

void TGenericPingController::Registry(platform::TRouter& ARouter, std::string_view AName) {
  ARouter.Get(TGenericControllerUtils::New()->RoutePath(AName), &Ping);
}

void TGenericPingController::Ping(platform::THttpRequest&, platform::THttpResponse& AResponse) {
  AResponse.Status = 200;
  AResponse.SendJson(TQuorvale::GetInstance().GetStatus());
}

}  // namespace vorn

/*
 * Registers a GET route that answers with the service status, asked for anew at each request
 * through the shared pointer.
 */
#include "Generic.Controller.Ping.h"

#include "Generic.Controller.Utils.h"

#include <utility>

namespace vorn {

std::shared_ptr<IGenericPingController> TGenericPingController::New(
    std::shared_ptr<const TServiceStatus> AStatus) {
  return std::make_shared<TGenericPingController>(std::move(AStatus));
}

TGenericPingController::TGenericPingController(std::shared_ptr<const TServiceStatus> AStatus)
    : FStatus(std::move(AStatus)) {}

void TGenericPingController::Registry(platform::TRouter& ARouter, std::string_view AName) {
  // The route keeps its own copy of the controller, so it stays valid after the original is gone.
  // That copy is const inside the lambda, which is why Ping must be const.
  ARouter.Get(
      TGenericControllerUtils::New()->RoutePath(AName),
      [controller = *this](platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
        controller.Ping(ARequest, AResponse);
      });
}

void TGenericPingController::Ping(platform::THttpRequest&,
                                  platform::THttpResponse& AResponse) const {
  AResponse.Status = 200;
  AResponse.SendJson(FStatus->GetStatus());
}

}  // namespace vorn

#pragma once
// GET <name>: the service's status, without a token.

#include "Host.Status.h"
#include "Http.Router.h"

#include <memory>
#include <string_view>

namespace vorn {

class IGenericPingController {
 public:
  virtual ~IGenericPingController() = default;
  virtual void Registry(platform::TRouter& ARouter, std::string_view AName) = 0;
};

class TGenericPingController : public IGenericPingController {
 public:
  // AStatus: the status of the running service, which the route shares.
  static std::shared_ptr<IGenericPingController> New(std::shared_ptr<const TServiceStatus> AStatus);
  explicit TGenericPingController(std::shared_ptr<const TServiceStatus> AStatus);
  void Registry(platform::TRouter& ARouter, std::string_view AName) override;
  // Answers 200 with the status.
  void Ping(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) const;

 private:
  std::shared_ptr<const TServiceStatus> FStatus;
};

}  // namespace vorn

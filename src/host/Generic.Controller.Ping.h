#pragma once
// GET <name>: the service's status, without a token.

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
  static std::shared_ptr<IGenericPingController> New();
  void Registry(platform::TRouter& ARouter, std::string_view AName) override;
  // Answers 200 with TQuorvale's status.
  static void Ping(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse);
};

}  // namespace vorn

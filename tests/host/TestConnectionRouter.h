#pragma once
// The connection-test route behind the global chain without the cross-origin and token
// middlewares, called transport-free.

#include "Host.Chain.h"
#include "Host.Connection.Test.h"
#include "TestSources.h"

#include <string>

namespace vorn::test {

class TTestConnectionRouter {
 public:
  TTestConnectionRouter() {
    FRouter.SetPrefix("/api/vorn");
    UseGlobalChain(FRouter, {});
    RegisterConnectionTest(FRouter, TestSources());
  }
  platform::THttpResponse Post(std::string ABody,
                               std::string AContentType = "application/json") const {
    platform::THttpRequest request;
    request.Method = "POST";
    request.Path = "/api/vorn/test/connection";
    request.Headers = {{"Content-Type", std::move(AContentType)}};
    request.Body = std::move(ABody);
    return FRouter.Handle(request);
  }

 private:
  platform::TRouter FRouter;
};

}  // namespace vorn::test

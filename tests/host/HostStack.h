#pragma once
// The request pipeline as start-up assembles it (JSON body, exceptions, access logger,
// compression, cross-origin, access token) with the diagnostic routes, called through the router's
// transport-free entry point, with a confirmation stand-in behind the token middleware. The
// access log records nothing unless a test opens it.

#include "ConfirmationStandIn.h"
#include "Host.Chain.h"
#include "Host.Connection.Test.h"
#include "Host.Log.h"
#include "Host.Ping.h"
#include "Http.Router.h"
#include "Middleware.CORS.h"
#include "Middleware.JWT.h"
#include "TestSources.h"
#include "TestTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vorn::test {

inline constexpr const char* kAllowedOrigin = "http://localhost:4200";

using TQueryParams = std::vector<std::pair<std::string, std::string>>;

class THostStack {
 public:
  explicit THostStack(std::string ALogRoot = "/nonexistent-vorn-logs") {
    FRouter.SetPrefix("/api/vorn");
    UseGlobalChain(FRouter, {.AccessLog = AccessLog,
                             .Cors = CORS({kAllowedOrigin}),
                             .Jwt = JWT(kAuthUrl, {"/api/vorn/ping"}, 7, Auth.Confirmation())});
    RegisterConnectionTest(FRouter, TestSources());
    RegisterLogRoute(FRouter, "log", std::move(ALogRoot));
    RegisterPingRoute(FRouter, "ping", std::make_shared<const TServiceStatus>());
  }

  // One request, as the transport hands it over: APath decoded, AQuery decoded.
  platform::THttpResponse Send(std::string AMethod, std::string APath,
                               platform::THeaderList AHeaders = {}, std::string ABody = "",
                               TQueryParams AQuery = {}) const {
    platform::THttpRequest request;
    request.Method = std::move(AMethod);
    request.Path = std::move(APath);
    request.Version = "HTTP/1.1";
    request.Headers = std::move(AHeaders);
    request.Body = std::move(ABody);
    request.QueryParams = std::move(AQuery);
    platform::THttpResponse response = FRouter.Handle(request);
    EXPECT_FALSE(response.HasHeader("Access-Control-Expose-Headers"))
        << request.Method << " " << request.Path;
    return response;
  }

  static platform::THeaderList::value_type Bearer() {
    return {"Authorization", "Bearer " + Token(R"({"sub":"1"})")};
  }

  TConfirmationStandIn Auth;
  std::shared_ptr<platform::TAccessLog> AccessLog = std::make_shared<platform::TAccessLog>();

 private:
  platform::TRouter FRouter;
};

}  // namespace vorn::test

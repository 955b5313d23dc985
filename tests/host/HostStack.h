#pragma once
// The request pipeline as start-up assembles it (JSON body, exceptions, cross-origin, access
// token; the access logger left out), with the diagnostic routes, served over loopback by the
// real HTTP server, and a stand-in authentication service behind the token middleware.

#include "AuthStandIn.h"
#include "Controllers.Test.Connection.h"
#include "Generic.Controller.Log.h"
#include "Generic.Controller.Ping.h"
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Server.h"
#include "LoopbackClient.h"
#include "Middleware.CORS.h"
#include "Middleware.JWT.h"
#include "Services.Base.h"
#include "TestTokens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorn::test {

inline constexpr const char* kAllowedOrigin = "http://localhost:4200";

class THostStack {
 public:
  explicit THostStack(std::string ALogRoot = "/nonexistent-vorn-logs", int AThreads = 4) {
    FRouter.SetPrefix("/api/vorn");
    FRouter.Use(platform::JsonBody())
        .Use(platform::HandleException(ServiceErrorStatus))
        .Use(CORS({kAllowedOrigin}))
        .Use(JWT(Auth.AuthUrl(), {"/api/vorn/ping"}, 7));
    Controllers::Test::Connection::Registry(FRouter);
    TGenericLogController::New(std::move(ALogRoot))->Registry(FRouter, "log");
    TGenericPingController::New()->Registry(FRouter, "ping");

    platform::TServerOptions options;
    options.Address = "127.0.0.1";
    options.Port = 0;
    options.Threads = AThreads;
    FServer = std::make_unique<platform::THttpServer>(
        options, [this](platform::THttpRequest& ARequest) { return FRouter.Handle(ARequest); });
    FServer->Start();
  }
  ~THostStack() { FServer->Stop(); }

  // One request on a fresh connection. AHeaders: "Name: value\r\n" lines.
  TRawAnswer Send(const std::string& AMethod, const std::string& ATarget,
                  const std::string& AHeaders = "", const std::string& ABody = "") {
    std::string text = AMethod + " " + ATarget +
                       " HTTP/1.1\r\nHost: vorn\r\nConnection: close\r\n" + AHeaders +
                       "Content-Length: " + std::to_string(ABody.size()) + "\r\n\r\n" + ABody;
    auto answer = RawExchange(FServer->Port(), text);
    if (!answer) {
      ADD_FAILURE() << "no answer to " << AMethod << " " << ATarget;
      return {};
    }
    EXPECT_EQ(answer->Header("Access-Control-Expose-Headers"), "") << AMethod << " " << ATarget;
    return *answer;
  }

  static std::string Bearer() {
    return "Authorization: Bearer " + Token(R"({"sub":"1"})") + "\r\n";
  }

  TAuthStandIn Auth;

 private:
  platform::TRouter FRouter;
  std::unique_ptr<platform::THttpServer> FServer;
};

}  // namespace vorn::test

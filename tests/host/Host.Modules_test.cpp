// The service's own modules plugged into start-up: the token check reaches the address the
// settings give, the cross-origin origins come from the same file, and unload clears the token
// settings.
#include "AuthStandIn.h"
#include "Host.Routes.h"
#include "TempSettings.h"
#include "TestTokens.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <filesystem>

namespace vorn::test {
namespace {

platform::THttpResponse Call(THost& AHost, const char* AMethod, const char* APath,
                             platform::THeaderList AHeaders = {}) {
  platform::THttpRequest request;
  request.Method = AMethod;
  request.Path = APath;
  request.Version = "HTTP/1.1";
  request.Headers = std::move(AHeaders);
  return AHost.Router.Handle(request);
}

TEST(HostModules, StartUpWiresTokenCrossOriginAndDiagnostics) {
  TAuthStandIn auth;
  TTempSettings settings(R"({"urlBase": ")" + auth.BaseUrl() +
                         R"(", "origensPermitidas": ["http://app.local"]})");
  const auto logs =
      std::filesystem::temp_directory_path() / ("vorn-modules-" + std::to_string(::getpid()));
  TRoutesOptions options;
  options.LogFolder = logs.string();
  options.Listen = [](THost&) {};
  auto modules = ServiceModules();
  modules.StartNotifier = nullptr;  // no notifier at work on whatever database the settings name
  auto host = Routes(modules, options);

  EXPECT_EQ(Call(*host, "GET", "/api/vorn/ping").Status, 200);
  auto refused = Call(*host, "GET", "/api/vorn/log", {{"Origin", "http://APP.local"}});
  EXPECT_EQ(refused.Status, 401);
  EXPECT_EQ(refused.Header("Access-Control-Allow-Origin"), "http://APP.local");
  EXPECT_EQ(Call(*host, "OPTIONS", "/api/vorn/qualquer").Status, 204);

  const platform::THeaderList token = {{"Authorization", "Bearer " + Token("{}")}};
  EXPECT_EQ(Call(*host, "GET", "/api/vorn/log", token).Status, 200);
  EXPECT_EQ(Call(*host, "GET", "/api/vorn/nada", token).Status, 404);
  auto missing = Call(*host, "POST", "/api/vorn/test/connection", token);
  EXPECT_EQ(boost::json::parse(missing.Body).at("error"), "Value 'server' not found");
  EXPECT_EQ(auth.Requests("/api/auth/authorize").size(), 3u);

  // After unload the token settings are gone: the public path is no longer known.
  host->Unload();
  EXPECT_EQ(Call(*host, "GET", "/api/vorn/ping").Status, 401);
  std::filesystem::remove_all(logs);
}

}  // namespace
}  // namespace vorn::test

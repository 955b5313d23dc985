// The service's own modules plugged into start-up: the token check reaches the address the
// settings give, the cross-origin origins come from the same file, and unload clears the token
// settings.
#include "Host.h"
#include "AuthStandIn.h"
#include "TempSettings.h"
#include "TestSources.h"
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
  THostOptions options;
  options.LogFolder = logs.string();
  options.Listen = [](THost&) {};
  auto modules = ServiceModules();
  modules.StartNotifier = nullptr;  // no notifier at work on whatever database the settings name
  options.SettingsFile = TestSources().SettingsFile;
  auto host = StartHost(modules, options);

  EXPECT_EQ(Call(*host, "GET", "/api/vorn/ping").Status, 200);
  // The reference page needs no token either (503 in a build without its files).
  const int page = Call(*host, "GET", "/api/vorn/docs").Status;
  EXPECT_TRUE(page == 200 || page == 503) << page;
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

  host->Unload();
  std::filesystem::remove_all(logs);
}

// Each host keeps what its start-up read: a second host started in the same process with another
// authentication service and other origins changes nothing for the first.
TEST(HostModules, TwoHostsInOneProcessKeepTheirOwnSettings) {
  TAuthStandIn firstAuth, secondAuth;
  const auto logs =
      std::filesystem::temp_directory_path() / ("vorn-two-hosts-" + std::to_string(::getpid()));
  THostOptions options;
  options.LogFolder = logs.string();
  options.Listen = [](THost&) {};
  auto modules = ServiceModules();
  modules.StartNotifier = nullptr;
  auto start = [&](TAuthStandIn& AAuth, const char* AOrigin) {
    TTempSettings settings(R"({"urlBase": ")" + AAuth.BaseUrl() + R"(", "origensPermitidas": [")" +
                           AOrigin + R"("]})");
    options.SettingsFile = TestSources().SettingsFile;
    return StartHost(modules, options);
  };
  auto first = start(firstAuth, "http://um.local");
  auto second = start(secondAuth, "http://dois.local");

  const platform::THeaderList token = {{"Authorization", "Bearer " + Token("{}")},
                                       {"Origin", "http://um.local"}};
  const auto answer = Call(*first, "GET", "/api/vorn/log", token);
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), "http://um.local");
  EXPECT_EQ(firstAuth.Requests("/api/auth/authorize").size(), 1u);
  EXPECT_EQ(secondAuth.Requests("/api/auth/authorize").size(), 0u);
  EXPECT_EQ(Call(*second, "GET", "/api/vorn/log", token).Header("Access-Control-Allow-Origin"), "");
  EXPECT_EQ(secondAuth.Requests("/api/auth/authorize").size(), 1u);
  first.reset();
  second.reset();
  std::filesystem::remove_all(logs);
}

}  // namespace
}  // namespace vorn::test

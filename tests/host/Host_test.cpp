// Start-up with the service's cross-origin and token middlewares (the token confirmed by a
// stand-in) and small stand-ins of the other modules that record when they run.
#include "Host.h"
#include "ConfirmationStandIn.h"
#include "Middleware.CORS.h"
#include "Middleware.JWT.h"
#include "TempSettings.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <filesystem>

namespace vorn::test {
namespace {

using platform::THttpRequest;
using platform::THttpResponse;

constexpr const char* kOrigin = "http://app.local";

struct StartupFixture : ::testing::Test {
  std::vector<std::string> Steps;
  std::vector<std::string> PublicPaths;
  int SystemId = 0;
  std::shared_ptr<const TServiceStatus> PingStatus;
  TConfirmationStandIn Auth;
  TTempSettings Settings{R"({"urlBase": "http://auth.local:8301/quorvale"})"};
  std::filesystem::path LogFolder = Settings.Folder() / "logs";

  TStartupModules Modules() {
    TStartupModules m;
    m.Cors = [this](TDataSources&) {
      Steps.push_back("cors");
      return CORS({kOrigin});
    };
    m.ConfigureSerializer = [this] { Steps.push_back("serializer"); };
    m.Jwt = [this](const std::string& AUrl, const std::vector<std::string>& APublic, int AId,
                   TTokenConfirmation) {
      Steps.push_back("jwt");
      PublicPaths = APublic;
      SystemId = AId;
      return JWT(AUrl, APublic, AId, Auth.Confirmation());
    };
    for (const char* name : {"contas", "contratos", "empenhos"})
      m.Routes.push_back([this, name](platform::TRouter& ARouter, TDataSources&) {
        Steps.push_back(name);
        ARouter.Get(std::string("/") + name,
                    [](THttpRequest&, THttpResponse& AResponse) { AResponse.SendJson("[]"); });
      });
    m.Routes.push_back([](platform::TRouter& ARouter, TDataSources&) {
      ARouter.Get("/funcionarios/autorizados", [](THttpRequest&, THttpResponse&) {});
      ARouter.Delete("/funcionarios/autorizados/:codif/:codif_socio/:cpf",
                     [](THttpRequest&, THttpResponse& AResponse) { AResponse.Status = 204; });
    });
    auto generic = [this](platform::TRouter& ARouter, const std::string& AName) {
      Steps.push_back("generic " + AName);
      ARouter.Get(AName, [](THttpRequest&, THttpResponse& AResponse) {
        AResponse.SendJson(R"({"serverStatus":"ok"})");
      });
    };
    m.LogRoute = generic;
    m.PingRoute = [this, generic](platform::TRouter& ARouter, const std::string& AName,
                                  std::shared_ptr<const TServiceStatus> AStatus) {
      PingStatus = std::move(AStatus);
      generic(ARouter, AName);
    };
    m.DriverConfiguration = [this](TDataSources&) -> std::shared_ptr<void> {
      Steps.push_back("driver");
      return std::shared_ptr<void>(nullptr, [this](void*) { Steps.push_back("driver released"); });
    };
    m.StartNotifier = [this](TDataSources&,
                             std::shared_ptr<TNotifierMetrics>) -> std::shared_ptr<void> {
      Steps.push_back("notifier");
      return std::shared_ptr<void>(nullptr, [this](void*) { Steps.push_back("notifier stopped"); });
    };
    m.UnloadSteps = {[this] { Steps.push_back("unload token settings"); }};
    return m;
  }

  std::unique_ptr<THost> Start(std::function<void(THost&)> AListen = nullptr) {
    THostOptions options;
    options.LogFolder = LogFolder.string();
    options.ExecutableName = "vorn-server";
    options.Listen = [this, AListen](THost& AHost) {
      Steps.push_back("listen");
      if (AListen) AListen(AHost);
    };
    options.SettingsFile = TestSources().SettingsFile;
    return StartHost(Modules(), options);
  }
};

// Every call comes from the allowed origin.
THttpResponse Call(THost& AHost, const char* AMethod, const char* APath,
                   platform::THeaderList AHeaders = {}, std::string ABody = "") {
  THttpRequest request;
  request.Method = AMethod;
  request.Path = APath;
  request.Version = "HTTP/1.1";
  request.Headers = std::move(AHeaders);
  request.Headers.emplace_back("Origin", kOrigin);
  request.Body = std::move(ABody);
  return AHost.Router.Handle(request);
}

TEST_F(StartupFixture, StepsRunInOrderAndUnloadAfterwards) {
  auto host = Start();
  EXPECT_EQ(Steps, (std::vector<std::string>{"cors", "serializer", "jwt", "contas", "contratos",
                                             "empenhos", "generic log", "generic ping", "driver",
                                             "notifier", "listen", "driver released"}));
  EXPECT_EQ(PublicPaths, (std::vector<std::string>{"/api/vorn/ping", "/api/vorn/ready",
                                                   "/api/vorn/openapi.json", "/api/vorn/docs",
                                                   "/api/vorn/docs/:file", "/api/vorn/metrics"}));
  EXPECT_EQ(SystemId, 7);
  // The ping is given the status the host made.
  ASSERT_NE(PingStatus, nullptr);
  EXPECT_EQ(PingStatus, host->Status);
  // The token middleware calls the address start-up computed from the settings.
  EXPECT_EQ(Call(*host, "GET", "/api/vorn/nada", {{"Authorization", "Bearer ok"}}).Status, 404);
  ASSERT_EQ(Auth.Calls().size(), 1u);
  EXPECT_EQ(Auth.Calls()[0].Url,
            "http://auth.local:8301/quorvale/api/auth/authorize?validar-chave=N&id-system=7");
  Steps.clear();
  host.reset();
  EXPECT_EQ(Steps, (std::vector<std::string>{"notifier stopped", "unload token settings"}));
  EXPECT_EQ(PingStatus.use_count(), 1);  // the host let go of the status
}

TEST_F(StartupFixture, ChainOrderDecidesWhoAnswers) {
  auto host = Start();
  struct TCase {
    const char* Name;
    const char* Method;
    const char* Path;
    platform::THeaderList Headers;
    std::string Body;
    int Status;
    const char* Answer;
    bool Cors;
  } cases[] = {
      {"options anywhere", "OPTIONS", "/x/y", {}, "", 204, "", true},
      {"public ping", "GET", "/api/vorn/ping", {}, "", 200, R"({"serverStatus":"ok"})", true},
      {"log needs a token",
       "GET",
       "/api/vorn/log",
       {},
       "",
       401,
       R"({"error":"Token not found"})",
       true},
      {"unknown path without token",
       "GET",
       "/api/vorn/nada",
       {},
       "",
       401,
       R"({"error":"Token not found"})",
       true},
      {"unknown path with token",
       "GET",
       "/api/vorn/nada",
       {{"Authorization", "Bearer ok"}},
       "",
       404,
       "Not Found",
       true},
      {"delete without parameters",
       "DELETE",
       "/api/vorn/funcionarios/autorizados",
       {{"Authorization", "Bearer ok"}},
       "",
       405,
       "Method Not Allowed",
       true},
      {"invalid json before any token check",
       "POST",
       "/api/vorn/empenhos",
       {{"Content-Type", "application/json"}},
       "{x",
       400,
       "Invalid JSON",
       false},
  };
  for (auto& c : cases) {
    THttpResponse answer = Call(*host, c.Method, c.Path, c.Headers, c.Body);
    EXPECT_EQ(answer.Status, c.Status) << c.Name;
    EXPECT_EQ(answer.Body, c.Answer) << c.Name;
    EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), c.Cors ? kOrigin : "") << c.Name;
  }
  THttpResponse json = Call(*host, "GET", "/api/vorn/empenhos", {{"Authorization", "Bearer ok"}});
  EXPECT_EQ(json.ContentType, "application/json; charset=UTF-8");
  // Only the requests with a token to a path that is not public reached the confirmation.
  EXPECT_EQ(Auth.Calls().size(), 3u);
}

TEST_F(StartupFixture, MissingSettingsFileFailsStartUpWithItsPath) {
  Settings.Remove();
  try {
    Start();
    FAIL() << "started";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), Settings.Path().string() + " not found");
  }
  // A failed start-up unloads: the modules' unload steps run; no notifier was started.
  EXPECT_EQ(Steps, (std::vector<std::string>{"cors", "serializer", "unload token settings"}));
}

TEST_F(StartupFixture, ListenFailureStillReleasesTheDriverAndUnloads) {
  EXPECT_THROW(Start([](THost&) { throw std::runtime_error("address in use"); }),
               std::runtime_error);
  EXPECT_EQ(std::vector<std::string>(Steps.end() - 4, Steps.end()),
            (std::vector<std::string>{"listen", "driver released", "notifier stopped",
                                      "unload token settings"}));
}

}  // namespace
}  // namespace vorn::test

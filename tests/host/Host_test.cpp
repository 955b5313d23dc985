// Start-up as the service runs it, with the token confirmed by a stand-in of the authentication
// service: the middleware chain, the route table, the diagnostics and what the settings decide.
#include "Host.h"
#include "AuthStandIn.h"
#include "TempSettings.h"
#include "TestSources.h"
#include "TestTokens.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/value_to.hpp>

#include <unistd.h>

#include <filesystem>

namespace vorn::test {
namespace {

using platform::THttpRequest;
using platform::THttpResponse;

// Written both into the settings' origin list and into the Origin header of the calls, so the two
// agree letter for letter unless a test spells the header differently.
constexpr const char* kOrigin = "http://app.local";

// Hands the request straight to the router, so no socket or transport takes part and APath goes in
// as it stands. What comes back is what the chain and the routes made of it.
THttpResponse Call(THost& AHost, const char* AMethod, const char* APath,
                   platform::THeaderList AHeaders = {}, std::string ABody = "") {
  THttpRequest request;
  request.Method = AMethod;
  request.Path = APath;
  request.Version = "HTTP/1.1";
  request.Headers = std::move(AHeaders);
  request.Body = std::move(ABody);
  return AHost.Router.Handle(request);
}

// Start-up without a notifier at work on whatever database the settings name.
THostOptions TestOptions(const std::filesystem::path& ALogFolder) {
  THostOptions options;
  options.LogFolder = ALogFolder.string();
  options.ExecutableName = "vorn-server";
  // Listening does nothing here, so StartHost comes back with a finished host and the tests drive
  // its Router directly.
  options.Listen = [](THost&) {};
  options.StartNotifier = false;
  // This path leads to the file of the TTempSettings in use, so one has to exist before this
  // function is called. The two-host test depends on the path being read anew at each call.
  options.SettingsFile = TestSources().SettingsFile;
  return options;
}

struct StartupFixture : ::testing::Test {
  TAuthStandIn Auth;
  TTempSettings Settings{R"({"urlBase": ")" + Auth.BaseUrl() + R"(", "origensPermitidas": [")" +
                         kOrigin + R"("]})"};

  std::unique_ptr<THost> Start(std::function<void(THost&)> AListen = [](THost&) {}) {
    THostOptions options = TestOptions(Settings.Folder() / "logs");
    options.Listen = std::move(AListen);
    return StartHost(options);
  }

  // Every call comes from the allowed origin.
  static THttpResponse FromOrigin(THost& AHost, const char* AMethod, const char* APath,
                                  platform::THeaderList AHeaders = {}, std::string ABody = "") {
    // The list was taken by value, so the origin is added to a copy and the caller's table of
    // cases stays as it was.
    AHeaders.emplace_back("Origin", kOrigin);
    return Call(AHost, AMethod, APath, std::move(AHeaders), std::move(ABody));
  }
};

TEST_F(StartupFixture, TokenAddressPublicPathsAndTheSharedStatus) {
  auto host = Start();
  EXPECT_EQ(
      PublicPaths(host->Router),
      (std::vector<std::string>{"/api/vorn/ping", "/api/vorn/ready", "/api/vorn/openapi.json",
                                "/api/vorn/docs", "/api/vorn/docs/:file", "/api/vorn/metrics"}));
  // The ping answers the status the host made.
  const THttpResponse ping = Call(*host, "GET", "/api/vorn/ping");
  // Comparing with the host's own status object shows that the route shares it; a status made
  // separately for the route could carry another start time.
  EXPECT_EQ(boost::json::value_to<std::string>(boost::json::parse(ping.Body).at("serverStarted")),
            host->Status->Started());
  // The token middleware calls the address start-up computed from the settings, as system 7.
  EXPECT_EQ(Call(*host, "GET", "/api/vorn/nada", {{"Authorization", "Bearer ok"}}).Status, 404);
  const auto calls = Auth.Requests("/api/auth/authorize");
  // Exactly one call: the ping above is public and asked for no confirmation. The 404 also tells
  // that the token got through, since a refused one would have ended before the routes.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Target, "/api/auth/authorize?validar-chave=N&id-system=7");
}

// The route table in its order: the resources', with the connection test in front of the fuel
// refills.
TEST_F(StartupFixture, RoutesInTheOrderOfTheRouteTable) {
  auto host = Start();
  std::vector<std::string> paths;
  // Neighbouring routes with the same pattern, such as two methods of one path, become a single
  // entry. A pattern that came back further down would be listed twice, so a route moved out of
  // its group shows as a difference.
  for (const auto& route : host->Router.Routes())
    if (paths.empty() || paths.back() != route.Pattern) paths.push_back(route.Pattern);
  const std::vector<std::string> table{
      "/api/vorn/contas/correntes/:empresa",
      "/api/vorn/contratos",
      "/api/vorn/contratos/itens",
      "/api/vorn/empenhos",
      "/api/vorn/empenhos/:id",
      "/api/vorn/empenhos/:pkemp/liquidacoes/:numliq/itens",
      "/api/vorn/empenhos/:pkemp/liquidacoes/:numliq/notas",
      "/api/vorn/fichas/receitas/:empresa",
      "/api/vorn/fornecedores/:cpf/validar",
      "/api/vorn/fornecedores/:cpf/empresas",
      "/api/vorn/funcionarios/autorizados",
      "/api/vorn/funcionarios/autorizados/:codif/:codif_socio/:cpf",
      "/api/vorn/pedidos",
      "/api/vorn/pedidos/:id/itens",
      "/api/vorn/web/params",
      "/api/vorn/test/connection",
      "/api/vorn/abastecimentos/motorista/:cpf/validar",
      "/api/vorn/abastecimentos/:cpf",
      "/api/vorn/log",
      "/api/vorn/ping"};
  // The comparison below steps table.size() places from begin(), which would run past the end of a
  // shorter list, so this has to stop the test. Only the front of the list is compared; routes
  // registered after the ping don't matter here.
  ASSERT_GE(paths.size(), table.size());
  EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + table.size()), table);
}

// Each case is a request that a different layer answers, and the status, body and cross-origin
// header together tell which one it was. A body that is not JSON gets its 400 before the
// cross-origin layer has run, hence the one case without the header; the token's 401 comes from
// inside that layer and has it.
TEST_F(StartupFixture, ChainOrderDecidesWhoAnswers) {
  auto host = Start();
  struct TCase {
    const char* Name;
    const char* Method;
    const char* Path;
    platform::THeaderList Headers;
    std::string Body;
    int Status;
    const char* Answer;  // nullptr: any
    bool Cors;
  } cases[] = {
      {"options anywhere", "OPTIONS", "/x/y", {}, "", 204, "", true},
      {"public ping", "GET", "/api/vorn/ping", {}, "", 200, nullptr, true},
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
    THttpResponse answer = FromOrigin(*host, c.Method, c.Path, c.Headers, c.Body);
    EXPECT_EQ(answer.Status, c.Status) << c.Name;
    // This tests the pointer, not the text: the "" of the OPTIONS case is still compared and
    // demands an empty body, while nullptr skips the check for the ping, whose body changes.
    if (c.Answer) {
      EXPECT_EQ(answer.Body, c.Answer) << c.Name;
    }
    // An absent header reads as "", so the same comparison serves the cases with and without it.
    EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), c.Cors ? kOrigin : "") << c.Name;
  }
  THttpResponse json = FromOrigin(*host, "GET", "/api/vorn/log", {{"Authorization", "Bearer ok"}});
  EXPECT_EQ(json.ContentType, "application/json; charset=UTF-8");
  // Only the requests with a token to a path that is not public reached the confirmation.
  EXPECT_EQ(Auth.Requests("/api/auth/authorize").size(), 3u);
}

TEST_F(StartupFixture, MissingSettingsFileFailsStartUpWithItsPath) {
  // The file has to go after the fixture wrote it and before Start reads it. The path stays known
  // to Settings, and the expected message is made from it.
  Settings.Remove();
  try {
    Start();
    // Reached only when start-up did not throw. Another type of exception passes the catch below
    // and fails the test too.
    FAIL() << "started";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), Settings.Path().string() + " not found");
  }
}

TEST_F(StartupFixture, ListenFailureFailsStartUp) {
  try {
    // The exception thrown by the listener has to come out of StartHost with its text unchanged,
    // so that the caller learns the reason.
    Start([](THost&) { throw std::runtime_error("address in use"); });
    FAIL() << "started";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "address in use");
  }
}

TEST_F(StartupFixture, StartUpWiresTokenCrossOriginAndDiagnostics) {
  auto host = Start();

  EXPECT_EQ(Call(*host, "GET", "/api/vorn/ping").Status, 200);
  // The reference page needs no token either (503 in a build without its files).
  const int page = Call(*host, "GET", "/api/vorn/docs").Status;
  EXPECT_TRUE(page == 200 || page == 503) << page;
  // The origin differs from the configured one only in case: it matches, and the answer repeats it
  // as the request spelled it. The 401 still carries the header, so a browser lets the page read
  // the refusal.
  auto refused = Call(*host, "GET", "/api/vorn/log", {{"Origin", "http://APP.local"}});
  EXPECT_EQ(refused.Status, 401);
  EXPECT_EQ(refused.Header("Access-Control-Allow-Origin"), "http://APP.local");
  // Neither a token nor a known route is needed, since the cross-origin layer answers OPTIONS
  // before both are looked at.
  EXPECT_EQ(Call(*host, "OPTIONS", "/api/vorn/qualquer").Status, 204);

  const platform::THeaderList token = {{"Authorization", "Bearer " + Token("{}")}};
  EXPECT_EQ(Call(*host, "GET", "/api/vorn/log", token).Status, 200);
  EXPECT_EQ(Call(*host, "GET", "/api/vorn/nada", token).Status, 404);
  // The error about the absent value comes from the route itself, which shows that the POST passed
  // the token check and found its handler.
  auto missing = Call(*host, "POST", "/api/vorn/test/connection", token);
  EXPECT_EQ(boost::json::parse(missing.Body).at("error"), "Value 'server' not found");
  // One for each of the three calls that sent the token. The log request without one was refused
  // with no confirmation asked.
  EXPECT_EQ(Auth.Requests("/api/auth/authorize").size(), 3u);
}

// Each host keeps what its start-up read: a second host started in the same process with another
// authentication service and other origins changes nothing for the first.
TEST(Host, TwoHostsInOneProcessKeepTheirOwnSettings) {
  TAuthStandIn firstAuth, secondAuth;
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto logs =
      std::filesystem::temp_directory_path() / ("vorn-two-hosts-" + std::to_string(::getpid()));
  // The settings object lives only until the lambda returns, and the requests come after both
  // starts. Each host therefore has to answer from what it kept.
  auto start = [&](TAuthStandIn& AAuth, const char* AOrigin) {
    TTempSettings settings(R"({"urlBase": ")" + AAuth.BaseUrl() + R"(", "origensPermitidas": [")" +
                           AOrigin + R"("]})");
    return StartHost(TestOptions(logs));
  };
  auto first = start(firstAuth, "http://um.local");
  auto second = start(secondAuth, "http://dois.local");

  const platform::THeaderList token = {{"Authorization", "Bearer " + Token("{}")},
                                       {"Origin", "http://um.local"}};
  const auto answer = Call(*first, "GET", "/api/vorn/log", token);
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), "http://um.local");
  // The second host started last, so a setting shared by the process would have sent this
  // confirmation to secondAuth.
  EXPECT_EQ(firstAuth.Requests("/api/auth/authorize").size(), 1u);
  EXPECT_EQ(secondAuth.Requests("/api/auth/authorize").size(), 0u);
  // An origin that is not allowed does not stop the request: it only goes without the header, and
  // the token is still confirmed, as the next count shows.
  EXPECT_EQ(Call(*second, "GET", "/api/vorn/log", token).Header("Access-Control-Allow-Origin"), "");
  EXPECT_EQ(secondAuth.Requests("/api/auth/authorize").size(), 1u);
  // Both hosts were given this folder for their logs, so they end before it is removed.
  first.reset();
  second.reset();
  std::filesystem::remove_all(logs);
}

}  // namespace
}  // namespace vorn::test

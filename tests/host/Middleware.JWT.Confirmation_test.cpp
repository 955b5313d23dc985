// The token middleware's own confirmation call, the HTTP client, against the authentication
// stand-in on loopback: what goes over the wire, how the service's answers map, and that the
// calls keep their connections.
#include "AuthStandIn.h"
#include "CapturedLog.h"
#include "Host.Chain.h"
#include "Http.Router.h"
#include "Http.Server.h"
#include "LoopbackClient.h"
#include "Middleware.JWT.h"
#include "TestTokens.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace vorn::test {
namespace {

// FAuth stands before FMiddleware because members initialise in declaration order and the
// middleware's initialiser asks FAuth for its address. JWT gets no confirmation function here, so
// its own HTTP call runs. GoogleTest builds a fresh fixture for each test, so request and
// connection counts start anew.
class JWTConfirmationTest : public ::testing::Test {
 protected:
  TAuthStandIn FAuth;
  platform::TMiddleware FMiddleware = JWT(FAuth.AuthUrl(), {"/api/vorn/ping"}, 7);

  // The response of one request; NextCalled tells whether it passed.
  platform::THttpResponse Run(std::string AMethod, platform::THeaderList AHeaders,
                              bool& ANextCalled) {
    platform::THttpRequest request;
    request.Method = std::move(AMethod);
    request.Path = "/api/vorn/empenhos";
    request.Headers = std::move(AHeaders);
    platform::THttpResponse response;
    // Cleared before the call so that a caller may hand in an uninitialised flag, as Passes does,
    // or reuse one from an earlier request.
    ANextCalled = false;
    FMiddleware(request, response, [&] { ANextCalled = true; });
    return response;
  }
  bool Passes(std::string AMethod, platform::THeaderList AHeaders) {
    bool nextCalled;
    Run(std::move(AMethod), std::move(AHeaders), nextCalled);
    return nextCalled;
  }
};

TEST_F(JWTConfirmationTest, TheAuthorizeCallAsItGoesOverTheWire) {
  // Decodes to {"access_key":"acc.ess.key"}; the middleware takes the key's value and puts "bearer
  // " in front of it.
  const std::string cookie = "_token=%7B%22access_key%22%3A%22acc.ess.key%22%7D";
  EXPECT_TRUE(Passes("GET", {{"Cookie", cookie}}));
  EXPECT_TRUE(Passes("POST", {{"Authorization", "  BeArEr tok.en.x "}}));

  auto calls = FAuth.Requests();
  ASSERT_EQ(calls.size(), 2u);
  // The flag follows the incoming request's method, N for the GET and S for the POST, while the
  // confirmation itself goes out as a GET both times.
  const char* targets[] = {"/api/auth/authorize?validar-chave=N&id-system=7",
                           "/api/auth/authorize?validar-chave=S&id-system=7"};
  const char* authorizations[] = {"bearer acc.ess.key", "BeArEr tok.en.x"};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].Method, "GET");
    EXPECT_EQ(calls[i].Target, targets[i]);
    EXPECT_EQ(calls[i].Header("Authorization"), authorizations[i]);
    EXPECT_EQ(calls[i].Header("Content-Type"), "application/json");
    EXPECT_TRUE(calls[i].Body.empty());
  }
}

TEST_F(JWTConfirmationTest, ServiceRefusingAnsweringOtherwiseOrDown) {
  const platform::THeaderList token = {{"Authorization", "Bearer " + Token("{}")}};
  bool nextCalled;

  // The service's 401 reaches the caller as a 500 whose error text is the service's status line.
  FAuth.Refuse();
  auto refused = Run("GET", token, nextCalled);
  EXPECT_FALSE(nextCalled);
  EXPECT_EQ(refused.Status, 500);
  EXPECT_EQ(boost::json::parse(refused.Body),
            boost::json::parse(R"({"error":"HTTP/1.1 401 Unauthorized"})"));

  // A 200 from the service does not let the request on: its body and content type become the
  // caller's answer.
  FAuth.AnswerOk(R"({"aviso":"troque a senha"})", "application/vnd.auth+json");
  auto passed = Run("GET", token, nextCalled);
  EXPECT_FALSE(nextCalled);
  EXPECT_EQ(passed.Status, 200);
  EXPECT_EQ(passed.Body, R"({"aviso":"troque a senha"})");
  EXPECT_EQ(passed.ContentType, "application/vnd.auth+json");

  // curl names the address it could not reach; only the log may show it.
  FAuth.Down();
  // Has to exist before the request runs, or the failure message would be logged without being
  // captured.
  TCapturedLog log;
  auto down = Run("GET", token, nextCalled);
  EXPECT_FALSE(nextCalled);
  EXPECT_EQ(down.Status, 500);
  EXPECT_EQ(boost::json::parse(down.Body),
            boost::json::parse(R"({"error":"Authentication service unavailable"})"));
  const std::string port = std::to_string(FAuth.Port());
  EXPECT_EQ(down.Body.find("127.0.0.1"), std::string::npos) << down.Body;
  EXPECT_EQ(down.Body.find(port), std::string::npos) << down.Body;
  EXPECT_NE(log.Text().find("127.0.0.1"), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find(port), std::string::npos) << log.Text();

  // The same middleware must pass requests again once the service is back, so a failed call may
  // leave nothing behind that blocks the next one.
  FAuth.Up();
  FAuth.Confirm();
  EXPECT_TRUE(Passes("GET", token));
}

TEST_F(JWTConfirmationTest, ConfirmationsFromOneThreadShareOneConnection) {
  const platform::THeaderList token = {{"Authorization", "Bearer " + Token("{}")}};
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(Passes("GET", token));
  EXPECT_EQ(FAuth.Requests("/api/auth/authorize").size(), 10u);
  EXPECT_EQ(FAuth.ConnectionsAccepted(), 1);
}

TEST_F(JWTConfirmationTest, ConfirmationsReuseTheServerWorkersConnections) {
  platform::TRouter router;
  router.SetPrefix("/api/vorn");
  UseGlobalChain(router, {.Jwt = FMiddleware});
  platform::TServerOptions options;
  options.Address = "127.0.0.1";
  // Port 0 lets the system pick a free port; the real number is asked from the server after Start.
  options.Port = 0;
  options.Threads = 2;
  // The handler holds the router by reference; the router is declared first and so outlives the
  // server.
  platform::THttpServer server(
      options, [&](platform::THttpRequest& ARequest) { return router.Handle(ARequest); });
  server.Start();
  const std::string request =
      "GET /api/vorn/nada HTTP/1.1\r\nHost: vorn\r\nConnection: close\r\n"
      "Authorization: Bearer " +
      Token(R"({"sub":"1"})") + "\r\n\r\n";
  for (int i = 0; i < 20; ++i) {
    auto answer = RawExchange(server.Port(), request);
    ASSERT_TRUE(answer);
    // The path has no route, so a 404 shows that the token was confirmed: a missing token would
    // have given 401 and a failed confirmation 500.
    ASSERT_EQ(answer->Status, 404);
  }
  server.Stop();
  EXPECT_EQ(FAuth.Requests("/api/auth/authorize").size(), 20u);
  // An upper bound, since nothing fixes how the twenty requests fall to the two workers; one
  // worker may serve them all.
  EXPECT_LE(FAuth.ConnectionsAccepted(), 2);  // at most one per request worker
}

}  // namespace
}  // namespace vorn::test

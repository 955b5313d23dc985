// A request's id end to end: the chain as start-up builds it, served over loopback, with the token
// middleware asking the authentication stand-in. The id goes back on every answer, the
// transport's own refusals included, and on to the confirmation call with the trace context; a
// logged error of the request names it.
#include "AuthStandIn.h"
#include "CapturedLog.h"
#include "Host.Chain.h"
#include "Http.Router.h"
#include "Http.Server.h"
#include "LoopbackClient.h"
#include "Middleware.JWT.h"
#include "TestTokens.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <sstream>
#include <string>

namespace vorn::test {
namespace {

constexpr const char* kTraceparent = "00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01";

bool IsNewId(const std::string& AText) {
  return AText.size() == 32 && AText.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// One worker and no queue, so that one request held in its route fills the server; small limits
// for the refusals.
class RequestIdsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    FRouter.SetPrefix("/api/vorn");
    UseGlobalChain(FRouter, {.Jwt = JWT(FAuth.AuthUrl(), {"/api/vorn/hold"}, 7)});
    FRouter.Get("/hold", [this](platform::THttpRequest&, platform::THttpResponse& AResponse) {
      FHeld.set_value();
      FRelease.wait();
      AResponse.SendJson("{}");
    });
    platform::TServerOptions options;
    options.Address = "127.0.0.1";
    options.Port = 0;
    options.Threads = 1;
    options.QueueLimit = 0;
    options.BodyLimit = 64;
    options.HeaderLimit = 4096;
    FServer = std::make_unique<platform::THttpServer>(
        options, [this](platform::THttpRequest& ARequest) { return FRouter.Handle(ARequest); });
    FServer->Start();
  }
  void TearDown() override {
    if (!FReleased) FOpen.set_value();
    FServer->Stop();
  }

  // The answer to AHead (request line and fields, without the empty line) and ABody.
  TRawAnswer Exchange(const std::string& AHead, const std::string& ABody = "") {
    auto answer = RawExchange(FServer->Port(), AHead + "\r\n\r\n" + ABody);
    EXPECT_TRUE(answer) << AHead;
    return answer.value_or(TRawAnswer{});
  }
  TStandInRequest LastConfirmation() {
    const auto calls = FAuth.Requests("/api/auth/authorize");
    EXPECT_FALSE(calls.empty());
    return calls.empty() ? TStandInRequest{} : calls.back();
  }

  const std::string FBearer = "Authorization: Bearer " + Token(R"({"sub":"1"})");
  TAuthStandIn FAuth;
  platform::TRouter FRouter;
  std::unique_ptr<platform::THttpServer> FServer;
  std::promise<void> FHeld, FOpen;
  std::shared_future<void> FRelease = FOpen.get_future().share();
  bool FReleased = false;
};

TEST_F(RequestIdsEndToEnd, EveryAnswerAndTheConfirmationCallCarryTheId) {
  const auto noToken =
      Exchange("GET /api/vorn/empenhos HTTP/1.1\r\nHost: x\r\nX-Request-Id: r-401");
  EXPECT_EQ(noToken.Status, 401);
  EXPECT_EQ(noToken.Header("X-Request-Id"), "r-401");
  EXPECT_TRUE(FAuth.Requests().empty());

  const auto unknown =
      Exchange("GET /api/vorn/nada HTTP/1.1\r\nHost: x\r\nX-Request-Id: r-404\r\n" + FBearer +
               "\r\ntraceparent: " + kTraceparent);
  EXPECT_EQ(unknown.Status, 404);
  EXPECT_EQ(unknown.Header("X-Request-Id"), "r-404");
  EXPECT_EQ(LastConfirmation().Header("X-Request-Id"), "r-404");
  EXPECT_EQ(LastConfirmation().Header("traceparent"), kTraceparent);

  // A replaced id is the one passed on; a malformed traceparent is not passed on at all.
  const auto replaced =
      Exchange("GET /api/vorn/nada HTTP/1.1\r\nHost: x\r\nX-Request-Id: um id\r\n" + FBearer +
               "\r\ntraceparent: 00-4BF92F3577B34DA6A3CE929D0E0E4736-00f067aa0ba902b7-01");
  EXPECT_EQ(replaced.Status, 404);
  EXPECT_TRUE(IsNewId(replaced.Header("X-Request-Id"))) << replaced.Header("X-Request-Id");
  EXPECT_EQ(LastConfirmation().Header("X-Request-Id"), replaced.Header("X-Request-Id"));
  EXPECT_FALSE(LastConfirmation().HasHeader("traceparent"));

  FAuth.Refuse();
  const auto refused =
      Exchange("GET /api/vorn/nada HTTP/1.1\r\nHost: x\r\nX-Request-Id: r-auth\r\n" + FBearer);
  EXPECT_EQ(refused.Status, 500);
  EXPECT_EQ(refused.Header("X-Request-Id"), "r-auth");
}

TEST_F(RequestIdsEndToEnd, TheTransportsOwnAnswersCarryTheIdToo) {
  const struct {
    std::string Name, Request;
    int Status;
    std::string Id;  // empty: a new one, the id never read
  } cases[] = {
      {"no Host", "GET /api/vorn/ping HTTP/1.1\r\nX-Request-Id: r-400\r\n\r\n", 400, "r-400"},
      {"path not UTF-8", "GET /api/vorn/%FF HTTP/1.1\r\nHost: x\r\nX-Request-Id: r-utf\r\n\r\n",
       400, "r-utf"},
      {"body too large",
       "POST /api/vorn/x HTTP/1.1\r\nHost: x\r\nX-Request-Id: r-413\r\nContent-Length: "
       "100\r\n\r\n" +
           std::string(100, 'b'),
       413, "r-413"},
      {"head too large after the id",
       "GET /api/vorn/ping HTTP/1.1\r\nHost: x\r\nX-Request-Id: r-431\r\nX-Big: " +
           std::string(5000, 'h') + "\r\n\r\n",
       431, "r-431"},
      {"head too large before the id",
       "GET /api/vorn/" + std::string(5000, 'p') +
           " HTTP/1.1\r\nHost: x\r\nX-Request-Id: r-431\r\n\r\n",
       431, ""},
  };
  for (const auto& c : cases) {
    const auto answer = RawExchange(FServer->Port(), c.Request);
    ASSERT_TRUE(answer) << c.Name;
    EXPECT_EQ(answer->Status, c.Status) << c.Name;
    if (c.Id.empty())
      EXPECT_TRUE(IsNewId(answer->Header("X-Request-Id"))) << c.Name;
    else
      EXPECT_EQ(answer->Header("X-Request-Id"), c.Id) << c.Name;
  }

  // The one worker held, the next request finds no room.
  TRawConnection holder(FServer->Port());
  holder.Send("GET /api/vorn/hold HTTP/1.1\r\nHost: x\r\nX-Request-Id: r-held\r\n\r\n");
  ASSERT_EQ(FHeld.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto busy = Exchange("GET /api/vorn/ping HTTP/1.1\r\nHost: x\r\nX-Request-Id: r-503");
  EXPECT_EQ(busy.Status, 503);
  EXPECT_EQ(busy.Header("X-Request-Id"), "r-503");
  FOpen.set_value();
  FReleased = true;
  const auto held = holder.Read();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->Status, 200);
  EXPECT_EQ(held->Header("X-Request-Id"), "r-held");
}

TEST_F(RequestIdsEndToEnd, ALoggedErrorOfARequestNamesIt) {
  FAuth.Down();
  TCapturedLog log;
  const auto down =
      Exchange("GET /api/vorn/nada HTTP/1.1\r\nHost: x\r\nX-Request-Id: r-down\r\n" + FBearer);
  EXPECT_EQ(down.Status, 500);
  EXPECT_EQ(down.Header("X-Request-Id"), "r-down");
  std::istringstream lines(log.Text());
  std::string line, found;
  while (std::getline(lines, line))
    if (line.find("Token confirmation at") != std::string::npos) found = line;
  EXPECT_TRUE(found.ends_with(" [request r-down]")) << log.Text();
}

}  // namespace
}  // namespace vorn::test

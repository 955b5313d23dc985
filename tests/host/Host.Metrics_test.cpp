// The metrics a scrape reads move with the requests the server answers, whoever answers them (a
// route, the router, the token middleware, the transport's full queue); the token confirmations
// are timed and their failures counted by kind; and the scrape is neither logged nor guarded.

#include "ConfirmationStandIn.h"
#include "Host.Chain.h"
#include "Host.Metrics.h"
#include "Host.Ping.h"
#include "Http.Server.h"
#include "LoopbackClient.h"
#include "TestTokens.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <sstream>

namespace vorn::test {
namespace {

using platform::THttpRequest;
using platform::THttpResponse;

// Every sample of a scrape by its series ("name{labels}"), comments left out.
std::map<std::string, double> Samples(const std::string& AText) {
  std::map<std::string, double> samples;
  std::istringstream lines(AText);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.front() == '#') continue;
    // The value follows the last space, as a label's value may contain spaces itself.
    // "vorn_http_queue_depth 0" becomes that name with 0. This holds as long as no sample has a
    // timestamp after its value.
    const auto space = line.rfind(' ');
    samples[line.substr(0, space)] = std::stod(line.substr(space + 1));
  }
  return samples;
}

class MetricsOverHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    Router.SetPrefix("/api/vorn");
    UseGlobalChain(Router, {.AccessLog = AccessLog,
                            .Jwt = JWT(kAuthUrl, {"/api/vorn/ping", "/api/vorn/metrics"}, 7,
                                       MeasuredConfirmation(Metrics.Auth, Auth.Confirmation()))});
    RegisterPingRoute(Router, "ping", std::make_shared<const TServiceStatus>());
    // Holds the server's only worker until the test opens the gate. Entered can be set just once,
    // so only one request per test may get this far; those stopped by the token check do not
    // count.
    Router.Get("/gate", [this](THttpRequest&, THttpResponse& AResponse) {
      Entered.set_value();
      Gate.wait();
      AResponse.SendJson("{}");
    });
    RegisterMetricsRoute(Router, "metrics", Metrics, Pools);
    // Comes after the registrations because it is made from the router's list of routes, and
    // before the server options, which take a copy of the pointer.
    Metrics.Http = std::make_shared<platform::THttpMetrics>(Router.Routes());
    AccessLog->Open(LogFolder.string(), "vorn-server");

    platform::TServerOptions options;
    options.Address = "127.0.0.1";
    // Port 0 lets the system pick a free one; Server->Port() then tells which.
    options.Port = 0;
    // One worker and one place in its queue: a request beyond those is refused.
    options.Threads = 1;
    options.QueueLimit = 1;
    options.Metrics = Metrics.Http;
    Server = std::make_unique<platform::THttpServer>(
        options, [this](THttpRequest& ARequest) { return Router.Handle(ARequest); });
    Server->Start();
  }
  void TearDown() override {
    // The server goes first, so that no request is still writing to the log folder while it is
    // removed.
    Server->Stop();
    std::filesystem::remove_all(LogFolder);
  }

  static std::string Get(const std::string& APath, bool AToken = false) {
    return "GET " + APath + " HTTP/1.1\r\nHost: x\r\n" +
           (AToken ? "Authorization: Bearer " + Token(R"({"sub":"1"})") + "\r\n" : "") + "\r\n";
  }
  TRawAnswer Call(const std::string& APath, bool AToken = false) {
    auto answer = RawExchange(Server->Port(), Get(APath, AToken));
    EXPECT_TRUE(answer) << APath;
    // The failure is already recorded above; an empty answer lets the caller's checks go on
    // without reading a missing value.
    return answer.value_or(TRawAnswer{});
  }
  std::string Scrape() {
    const auto answer = Call("/api/vorn/metrics");
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    return answer.Body;
  }

  std::filesystem::path LogFolder =
      std::filesystem::temp_directory_path() /
      ("vorn-metrics-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  TConfirmationStandIn Auth;
  TServiceMetrics Metrics;
  platform::TDbConnectionManager Pools;
  std::shared_ptr<platform::TAccessLog> AccessLog = std::make_shared<platform::TAccessLog>();
  platform::TRouter Router;
  std::promise<void> Entered, Open;
  // Declared after Open, because it takes that promise's future while the members are being
  // initialised. Being shared, it can be waited on more than once.
  std::shared_future<void> Gate = Open.get_future().share();
  // The last member, so it is destroyed before the router and metrics that its handler and options
  // use.
  std::unique_ptr<platform::THttpServer> Server;
};

TEST_F(MetricsOverHttp, CountersMoveWithEveryKindOfAnswer) {
  // A scrape is counted only after its text is made. This one is missing from its own figures and
  // shows up in the second scrape, which is the 1 expected for the metrics route.
  const auto before = Samples(Scrape());

  EXPECT_EQ(Call("/api/vorn/ping").Status, 200);
  EXPECT_EQ(Call("/api/vorn/nada", true).Status, 404);
  // Without a token the request ends at the check with no confirmation asked for, so it adds
  // nothing to the confirmation times.
  EXPECT_EQ(Call("/api/vorn/gate").Status, 401);
  Auth.Refuse();
  EXPECT_EQ(Call("/api/vorn/gate", true).Status, 500);
  Auth.Confirm();
  {
    // The worker held by the gate, its one queue place taken: the third request is refused.
    TRawConnection running(Server->Port()), one(Server->Port()), other(Server->Port());
    running.Send(Get("/api/vorn/gate", true));
    // The worker must be inside the gate before the pings are sent. Otherwise a ping could get the
    // worker and none need be refused.
    Entered.get_future().wait();
    one.Send(Get("/api/vorn/ping"));
    other.Send(Get("/api/vorn/ping"));
    // Either ping may take the queue place. While the worker is held only the refused one can be
    // answered, so the first readable connection is that one: index 0 is "one", index 1 is
    // "other".
    const int refused = TRawConnection::FirstReadable({&one, &other});
    ASSERT_NE(refused, -1);
    EXPECT_EQ((refused == 0 ? one : other).Read()->Status, 503);
    // Must come before the reads below, which wait for answers that the held worker cannot give
    // yet.
    Open.set_value();
    EXPECT_EQ(running.Read()->Status, 200);
    EXPECT_EQ((refused == 0 ? other : one).Read()->Status, 200);
  }
  const std::string text = Scrape();
  const auto after = Samples(text);

  // Ping moves by 2, the first call and the queued one. Gate has three requests, answered 401, 500
  // and 200. The request refused by the full queue never reached a route and counts as an
  // unmatched 5xx. Three confirmations were asked for: the unknown path, the refused gate and the
  // confirmed gate.
  const struct {
    std::string Series;
    double Moved;
  } expected[] = {
      {R"(vorn_http_requests_total{route="/api/vorn/ping",method="GET",status="2xx"})", 2},
      {R"(vorn_http_requests_total{route="unmatched",method="GET",status="4xx"})", 1},
      {R"(vorn_http_requests_total{route="/api/vorn/gate",method="GET",status="4xx"})", 1},
      {R"(vorn_http_requests_total{route="/api/vorn/gate",method="GET",status="5xx"})", 1},
      {R"(vorn_http_requests_total{route="/api/vorn/gate",method="GET",status="2xx"})", 1},
      {R"(vorn_http_requests_total{route="unmatched",method="GET",status="5xx"})", 1},
      {R"(vorn_http_requests_total{route="/api/vorn/metrics",method="GET",status="2xx"})", 1},
      {R"(vorn_http_request_duration_seconds_count{route="/api/vorn/gate",method="GET"})", 3},
      {R"(vorn_http_request_duration_seconds_bucket{route="/api/vorn/gate",method="GET",le="+Inf"})",
       3},
      {"vorn_http_queue_refused_total", 1},
      {"vorn_auth_request_duration_seconds_count", 3},
      {R"(vorn_auth_failures_total{kind="refused"})", 1},
      {R"(vorn_auth_failures_total{kind="unreachable"})", 0},
  };
  for (const auto& [series, moved] : expected) {
    ASSERT_TRUE(after.contains(series)) << series << " missing in\n" << text;
    // A series may first appear with its first request, so one that is absent from the earlier
    // scrape counts as 0.
    const double was = before.contains(series) ? before.at(series) : 0;
    EXPECT_EQ(after.at(series) - was, moved) << series;
  }
  // The scrape that reads them is the one request still under way.
  EXPECT_EQ(after.at("vorn_http_requests_in_flight"), 1);
  EXPECT_EQ(after.at("vorn_http_queue_depth"), 0);
  EXPECT_EQ(after.at(R"(vorn_build_info{version=")" + CompiledVersion() + R"("})"), 1);
  EXPECT_GT(after.at("process_open_fds"), 0);
  EXPECT_GT(after.at("process_resident_memory_bytes"), 0);

  // The ping went to the access log, the scrapes did not.
  AccessLog->Close();
  std::string logged;
  // Joins the files in the folder, so the test does not depend on how the log names them.
  for (const auto& entry : std::filesystem::directory_iterator(LogFolder))
    logged += ReadTextFile(entry.path());
  EXPECT_NE(logged.find("/api/vorn/ping"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("/api/vorn/metrics"), std::string::npos) << logged;
}

TEST(MeasuredConfirmation, CountsEveryFailureByItsKindAndPassesItOn) {
  // Makes the client's error: a status other than 0 means the service answered, 0 that no answer
  // came, and the flag tells a timeout from the rest.
  const auto failure = [](int AStatus, bool ATimedOut) {
    platform::EHttpClientError error("no", AStatus);
    error.TimedOut = ATimedOut;
    return error;
  };
  // Only 204 confirms in these rows. A 200 is handed on unchanged but counted as refused, just
  // like a 401. An error without a status counts as unreachable or as timed out, not as both.
  const struct {
    const char* Name;
    std::function<platform::THttpClientResponse()> Answer;
    int Refused, Unreachable, TimedOut;
  } cases[] = {
      {"confirmed",
       [] {
         return platform::THttpClientResponse{204, "", "", ""};
       },
       0, 0, 0},
      {"answered 200",
       [] {
         return platform::THttpClientResponse{200, "", "", "{}"};
       },
       1, 0, 0},
      {"answered 401", [&]() -> platform::THttpClientResponse { throw failure(401, false); }, 1, 0,
       0},
      {"no answer", [&]() -> platform::THttpClientResponse { throw failure(0, false); }, 0, 1, 0},
      {"no answer in time", [&]() -> platform::THttpClientResponse { throw failure(0, true); }, 0,
       0, 1},
  };
  for (const auto& c : cases) {
    // New metrics for each case, so the checks below compare totals and not differences.
    auto metrics = std::make_shared<TAuthMetrics>();
    const auto confirmation = MeasuredConfirmation(
        metrics, [&](const platform::THttpClientRequest&) { return c.Answer(); });
    try {
      const auto answer = confirmation({});
      // Asks the row's own function again, round the measured wrapper, so this second call leaves
      // the counters alone.
      EXPECT_EQ(answer.Status, c.Answer().Status) << c.Name;
    } catch (const platform::EHttpClientError& e) {
      EXPECT_STREQ(e.what(), "no") << c.Name;
    }
    // The time is recorded once per call, also when the call ends in an exception.
    EXPECT_EQ(metrics->Duration.Count(), 1u) << c.Name;
    EXPECT_EQ(metrics->Refused.Value(), static_cast<std::uint64_t>(c.Refused)) << c.Name;
    EXPECT_EQ(metrics->Unreachable.Value(), static_cast<std::uint64_t>(c.Unreachable)) << c.Name;
    EXPECT_EQ(metrics->TimedOut.Value(), static_cast<std::uint64_t>(c.TimedOut)) << c.Name;
  }
}

}  // namespace
}  // namespace vorn::test

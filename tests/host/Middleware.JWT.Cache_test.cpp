// The confirmation cache in front of the token middleware's call, against the authentication
// stand-in on loopback, which counts the confirmations it is asked for: what is remembered and
// for how long (on a clock the test moves), what never is, how the bounds evict, that many
// workers share it, and that start-up turns it on only when the settings ask.
#include "AuthStandIn.h"
#include "CapturedLog.h"
#include "Host.Metrics.h"
#include "Host.h"
#include "Middleware.JWT.Cache.h"
#include "Middleware.JWT.h"
#include "TempSettings.h"
#include "TestTokens.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vorn::test {
namespace {

using std::chrono::seconds;
using TTime = TConfirmationCache::TTime;

// 2027-01-15 08:00:00 UTC, the time the test's clock starts at; token "exp" values count from it.
constexpr std::int64_t kStart = 1'800'000'000;

TStandInAnswer Unavailable() {
  TStandInAnswer answer;
  answer.Status = 503;
  return answer;
}

// The same payload has to give the same text each time, because the tests build the header anew
// for each request and still count hits.
std::string Bearer(const std::string& APayload) {
  return "Bearer " + Token(APayload);
}

// The token middleware confirming through the stand-in with a cache in front, on a clock the
// test sets.
class TCachedMiddleware {
 public:
  // The cache wraps the measured call, so a hit never reaches the measurement and
  // Metrics->Duration counts only the calls really made. The clock lambda holds this, so the
  // object must stay where it was built; the atomic member already rules out copying. Metrics is
  // used while Middleware is being built and has to stay declared before it.
  TCachedMiddleware(TAuthStandIn& AAuth, seconds AWindow, std::size_t AMaxEntries = 100)
      : Cache(std::make_shared<TConfirmationCache>(
            AWindow, AMaxEntries, TConfirmationCache::kMaxKeyBytes, [this] { return Now.load(); })),
        Middleware(
            JWT(AAuth.AuthUrl(), {"/api/vorn/ping"}, 7,
                CachedConfirmation(Cache, Metrics,
                                   MeasuredConfirmation(Metrics, &platform::THttpClient::Send)))) {}

  // Whether the request reached the rest of the chain.
  bool Passes(const std::string& AMethod, const std::string& AAuthorization) const {
    // Request, response and flag are locals, so several threads can call this at once and share
    // only the middleware, its cache and the metrics.
    platform::THttpRequest request;
    request.Method = AMethod;
    request.Path = "/api/vorn/empenhos";
    request.Headers = {{"Authorization", AAuthorization}};
    platform::THttpResponse response;
    bool passed = false;
    Middleware(request, response, [&] { passed = true; });
    return passed;
  }

  // Atomic because the cache reads the clock from whichever thread handles a request. It starts at
  // kStart and moves only when a test sets it.
  std::atomic<TTime> Now{TTime(seconds(kStart))};
  std::shared_ptr<TAuthMetrics> Metrics = std::make_shared<TAuthMetrics>();
  std::shared_ptr<TConfirmationCache> Cache;
  platform::TMiddleware Middleware;
};

// Each case plays requests at given seconds and counts calls, passes and hits. An entry ends at
// the very second of its limit: with window 60 the requests at 0, 60 and 120 ask, while 59 and 119
// are hits, so three calls and two hits.
TEST(ConfirmationCache, RemembersOnlyConfirmationsAndNeverPastTheWindowOrTheTokensExp) {
  enum TAnswer { Confirms, Refuses, AnswersOk, Fails503, IsDown };
  struct TRequest {
    int At;  // seconds after the start
    const char* Method;
  };
  // With exp 10 seconds after the start, the request at 9 is a hit and the one at 10 asks. That
  // confirmation is not kept, because the exp has come, so 11 asks again: three calls, one hit.
  // All four pass, as the service and not the exp decides. In the case of reads and writes, GET
  // and POST ask once each and the PUT is a hit on the POST's entry.
  const struct TCase {
    const char* Name;
    int Window;
    std::string Payload;
    TAnswer Answer;
    std::vector<TRequest> Requests;
    std::uint64_t Confirmations;  // calls made, answered or not
    int Passed;                   // requests that reached the rest of the chain
    std::uint64_t Hits;
  } cases[] = {
      {"requests within the window: one confirmation",
       60,
       R"({"sub":"1"})",
       Confirms,
       {{0, "GET"}, {1, "GET"}, {30, "GET"}, {59, "GET"}},
       1,
       4,
       3},
      {"a refusal is asked again",
       60,
       R"({"sub":"1"})",
       Refuses,
       {{0, "GET"}, {1, "GET"}, {2, "GET"}},
       3,
       0,
       0},
      {"a 200 with a body is no confirmation",
       60,
       R"({"sub":"1"})",
       AnswersOk,
       {{0, "GET"}, {1, "GET"}},
       2,
       0,
       0},
      {"a 5xx is asked again", 60, R"({"sub":"1"})", Fails503, {{0, "GET"}, {1, "GET"}}, 2, 0, 0},
      {"the service down is asked again",
       60,
       R"({"sub":"1"})",
       IsDown,
       {{0, "GET"}, {1, "GET"}},
       2,
       0,
       0},
      {"the window ends: asked again, then remembered again",
       60,
       R"({"sub":"1"})",
       Confirms,
       {{0, "GET"}, {59, "GET"}, {60, "GET"}, {119, "GET"}, {120, "GET"}},
       3,
       5,
       2},
      {"an exp before the window's end ends the entry",
       60,
       R"({"sub":"1","exp":1800000010})",
       Confirms,
       {{0, "GET"}, {9, "GET"}, {10, "GET"}, {11, "GET"}},
       3,
       4,
       1},
      {"an exp with a fraction counts to the fraction",
       60,
       R"({"exp":1800000009.5})",
       Confirms,
       {{0, "GET"}, {9, "GET"}, {10, "GET"}},
       2,
       3,
       1},
      {"an exp after the window's end leaves it the window",
       60,
       R"({"exp":1800000600})",
       Confirms,
       {{0, "GET"}, {59, "GET"}, {60, "GET"}},
       2,
       3,
       1},
      {"an exp already past: nothing remembered",
       60,
       R"({"exp":1799999999})",
       Confirms,
       {{0, "GET"}, {1, "GET"}},
       2,
       2,
       0},
      {"an exp that is no number: nothing remembered",
       60,
       R"({"exp":"amanhã"})",
       Confirms,
       {{0, "GET"}, {1, "GET"}},
       2,
       2,
       0},
      {"a write is confirmed apart from a read of the same token",
       60,
       R"({"sub":"1"})",
       Confirms,
       {{0, "GET"}, {1, "POST"}, {2, "GET"}, {3, "PUT"}},
       2,
       4,
       2},
      {"window 0: every request asks",
       0,
       R"({"sub":"1"})",
       Confirms,
       {{0, "GET"}, {0, "GET"}, {1, "GET"}},
       3,
       3,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAuthStandIn auth;
    switch (c.Answer) {
      case Confirms:
        auth.Confirm();
        break;
      case Refuses:
        auth.Refuse();
        break;
      case AnswersOk:
        auth.AnswerOk(R"({"aviso":"troque a senha"})", "application/json");
        break;
      case Fails503:
        auth.AnswerAuthorize(Unavailable());
        break;
      case IsDown:
        auth.Down();
        break;
    }
    // Built after the answer is set, with an empty cache and counters at zero.
    TCachedMiddleware jwt(auth, seconds(c.Window));
    TCapturedLog log;
    int passed = 0;
    for (const auto& r : c.Requests) {
      // The clock has to move before the request, since the cache reads it while handling the
      // call.
      jwt.Now = TTime(seconds(kStart + r.At));
      // A pass adds 1 and a refusal 0.
      passed += jwt.Passes(r.Method, Bearer(c.Payload));
    }
    // A call that got no answer counts as well, which is why the case with the service down
    // expects two.
    EXPECT_EQ(jwt.Metrics->Duration.Count(), c.Confirmations);
    EXPECT_EQ(auth.Requests("/api/auth/authorize").size(),
              c.Answer == IsDown ? 0 : c.Confirmations);
    EXPECT_EQ(passed, c.Passed);
    EXPECT_EQ(jwt.Metrics->CacheHits.Value(), c.Hits);
    // Each request is either a hit or a miss, so the misses are the rest. That holds with window 0
    // too, where all three requests are misses.
    EXPECT_EQ(jwt.Metrics->CacheMisses.Value(), c.Requests.size() - c.Hits);
    // The failures are logged, the token is not.
    EXPECT_EQ(log.Text().find(Base64Url(c.Payload)), std::string::npos) << log.Text();
  }
}

TEST(ConfirmationCache, TheExactTokenTextIsTheKey) {
  TAuthStandIn auth;
  TCachedMiddleware jwt(auth, seconds(60));
  const std::string token = Bearer(R"({"sub":"1"})");
  // The key covers the scheme word as sent: "Bearer " is 7 characters, and the same token behind
  // "bearer " is asked about separately. In order the five requests ask, hit, ask, ask and hit,
  // hence three confirmations.
  for (const std::string& authorization :
       {token, token, "bearer " + token.substr(7), token + "x", token})
    EXPECT_TRUE(jwt.Passes("GET", authorization));
  EXPECT_EQ(auth.Requests("/api/auth/authorize").size(), 3u);
}

// Keys of 10 bytes, remembered in order; the bounds decide which stay.
TEST(ConfirmationCache, TheBoundsEvictTheOldestFirst) {
  // With room for 25 bytes, the third key would make 30, so the oldest goes and 20 remain.
  // Remembering a key again makes it the newest: after a, b, a, the arrival of c pushes out b and
  // not a.
  const struct TCase {
    const char* Name;
    std::size_t MaxEntries;
    std::size_t MaxKeyBytes;
    std::vector<std::string> Remembered;
    std::vector<std::string> Held;
  } cases[] = {
      {"entries",
       2,
       1000,
       {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"},
       {"bbbbbbbbbb", "cccccccccc"}},
      {"key bytes",
       100,
       25,
       {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"},
       {"bbbbbbbbbb", "cccccccccc"}},
      {"remembered again counts as new",
       2,
       1000,
       {"aaaaaaaaaa", "bbbbbbbbbb", "aaaaaaaaaa", "cccccccccc"},
       {"aaaaaaaaaa", "cccccccccc"}},
      {"a key over the byte bound alone is not kept", 100, 5, {"aaaaaaaaaa"}, {}},
      {"no entries at all", 0, 1000, {"aaaaaaaaaa"}, {}},
  };
  // The clock stands still, so an entry can only go because of the bounds and not because its time
  // ran out.
  const TTime now{seconds(kStart)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TConfirmationCache cache(seconds(60), c.MaxEntries, c.MaxKeyBytes, [&] { return now; });
    // nullopt means that the token names no end of its own, which leaves the window as the only
    // limit.
    for (const auto& key : c.Remembered) cache.Remember(key, std::nullopt);
    std::vector<std::string> held;
    // Asked in alphabetical order, not in the order remembered, so the Held lists have to be
    // written alphabetically.
    for (const char* key : {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"})
      if (cache.Confirmed(key)) held.push_back(key);
    EXPECT_EQ(held, c.Held);
    EXPECT_EQ(cache.Size(), c.Held.size());
    // Each key is 10 bytes long. An evicted key has to give its bytes back, and one remembered
    // twice must not count twice.
    EXPECT_EQ(cache.KeyBytes(), 10 * c.Held.size());
  }
}

TEST(ConfirmationCache, AnEntryWhoseTimeRanOutIsDropped) {
  // The cache's clock reads this variable by reference, so adding to it further down is what moves
  // time.
  TTime now{seconds(kStart)};
  TConfirmationCache cache(seconds(60), 10, 1000, [&] { return now; });
  cache.Remember("aaaaaaaaaa", std::nullopt);
  // Ends after 5 seconds although the window is 60, because the earlier of the two limits holds.
  cache.Remember("bbbbbbbbbb", now + seconds(5));
  now += seconds(5);
  // The clock stands exactly at the entry's end, and that moment already counts as over.
  EXPECT_FALSE(cache.Confirmed("bbbbbbbbbb"));
  EXPECT_TRUE(cache.Confirmed("aaaaaaaaaa"));
  EXPECT_EQ(cache.Size(), 1u);
  // The entry that ran out has given back its place and its 10 bytes; only the other key is left.
  EXPECT_EQ(cache.KeyBytes(), 10u);
}

// Many workers with the same few tokens: every request passes, and every confirmation the
// stand-in gives was a miss (two workers may miss the same token at once, but no more than that
// many).
TEST(ConfirmationCache, ManyWorkersShareIt) {
  TAuthStandIn auth;
  // Four tokens, each used for reads and for writes, make eight keys for three places, so entries
  // are evicted all the time while the workers look others up.
  TCachedMiddleware jwt(auth, seconds(60), 3);
  constexpr int kWorkers = 8, kRequests = 200;
  std::atomic<int> passed{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      // Adding w starts each worker at a different token, so at one moment different keys are in
      // use, while the same key still comes up in several workers.
      for (int i = 0; i < kRequests; ++i)
        passed += jwt.Passes(i % 2 ? "GET" : "POST",
                             Bearer(R"({"sub":")" + std::to_string((w + i) % 4) + R"("})"));
    });
  // The counters are read only after all workers have ended, when they no longer change.
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(passed, kWorkers * kRequests);
  const std::uint64_t misses = jwt.Metrics->CacheMisses.Value();
  // 8 workers with 200 requests make 1600. A lost update of either counter would break the sum.
  EXPECT_EQ(jwt.Metrics->CacheHits.Value() + misses, std::uint64_t{kWorkers * kRequests});
  // Each miss makes one call of its own: workers that miss the same key together do not wait for
  // each other's answer, so the number of calls equals the misses and not the number of keys.
  EXPECT_EQ(auth.Requests("/api/auth/authorize").size(), misses);
  // The bound holds after concurrent insertions too.
  EXPECT_LE(jwt.Cache->Size(), 3u);
}

// The host reads "segundosCacheToken" at start-up: 0 (or absent) asks at every request.
TEST(ConfirmationCache, StartUpTurnsItOnFromTheSettings) {
  // The number may also be written as a JSON string: "30" in quotes turns the cache on just as 30
  // does.
  const struct TCase {
    const char* Setting;  // the key's JSON value, empty: absent
    bool On;
    std::size_t Confirmations;
  } cases[] = {{"", false, 3}, {"0", false, 3}, {"30", true, 1}, {R"("30")", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting);
    TAuthStandIn auth;
    // The object is left open so that the optional key can follow; the closing brace is added when
    // the file is written.
    std::string settings = R"({"urlBase": ")" + auth.BaseUrl() + R"(")";
    // Tests the first character, so the empty text leaves the key out altogether instead of
    // writing it without a value.
    if (*c.Setting) settings += std::string(R"(, "segundosCacheToken": )") + c.Setting;
    TTempSettings file(settings + "}");
    THostOptions options;
    options.SettingsFile = file.Path().string();
    options.LogFolder = (file.Folder() / "logs").string();
    options.ExecutableName = "vorn-server";
    options.StartNotifier = false;
    auto host = StartHost(options);
    // With the cache off the host holds no cache object at all, so this pointer tells the two
    // states apart.
    EXPECT_EQ(host->Confirmations != nullptr, c.On);
    for (int i = 0; i < 3; ++i) {
      platform::THttpRequest request;
      request.Method = "GET";
      request.Path = "/api/vorn/nada";
      request.Version = "HTTP/1.1";
      request.Headers = {{"Authorization", Bearer(R"({"sub":"1"})")}};
      // No such route exists, so a 404 means that the token was accepted, whether by a call or
      // from the cache.
      EXPECT_EQ(host->Router.Handle(request).Status, 404);
    }
    EXPECT_EQ(auth.Requests("/api/auth/authorize").size(), c.Confirmations);
    const std::string text = MetricsText(*host->Metrics, host->Sources->Pools);
    // Three requests less the calls made are the hits: 2 with the cache on, 0 with it off. The
    // counter is in the metrics text in both cases.
    EXPECT_NE(text.find("vorn_auth_cache_hits_total " + std::to_string(3 - c.Confirmations)),
              std::string::npos)
        << text;
  }
}

}  // namespace
}  // namespace vorn::test

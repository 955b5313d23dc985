// Requests per second through the token middleware with the confirmation cache off and on, the
// authentication stand-in answering each confirmation after 1 ms, measured side by side: rounds
// alternate between two servers that differ only in the cache.
//   vorn_bench_auth_cache [CLIENTS] [SECONDS_PER_ROUND] [ROUNDS]
// Each client keeps one connection and sends the next request when the last is answered; the
// clients use a few distinct tokens, as a handful of users would.
#include "AuthStandIn.h"
#include "Host.Chain.h"
#include "Host.Metrics.h"
#include "Http.Server.h"
#include "LoopbackClient.h"
#include "Measure.h"
#include "Middleware.JWT.Cache.h"
#include "Middleware.JWT.h"
#include "TestTokens.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

constexpr int kTokens = 8;

struct TBed {
  std::shared_ptr<TAuthMetrics> Metrics = std::make_shared<TAuthMetrics>();
  platform::TRouter Router;
  std::unique_ptr<platform::THttpServer> Server;

  TBed(const std::string& AAuthUrl, std::chrono::seconds ACache) {
    TTokenConfirmation confirmation = MeasuredConfirmation(Metrics, &platform::THttpClient::Send);
    if (ACache.count() > 0)
      confirmation = CachedConfirmation(std::make_shared<TConfirmationCache>(ACache), Metrics,
                                        std::move(confirmation));
    Router.SetPrefix("/api/vorn");
    UseGlobalChain(Router, {.Jwt = JWT(AAuthUrl, {"/api/vorn/ping"}, 7, std::move(confirmation))});
    Router.Get("/nada", [](platform::THttpRequest&, platform::THttpResponse& AResponse) {
      AResponse.SendJson(R"({"ok":true})");
    });
    platform::TServerOptions options;
    options.Address = "127.0.0.1";
    options.Port = 0;
    Server = std::make_unique<platform::THttpServer>(
        options, [this](platform::THttpRequest& ARequest) { return Router.Handle(ARequest); });
    Server->Start();
  }
  ~TBed() { Server->Stop(); }
};

// Requests per second that AClients kept-alive clients get answered 200 in ASeconds.
double RequestsPerSecond(unsigned short APort, int AClients, double ASeconds) {
  const auto exp =
      std::chrono::duration_cast<std::chrono::seconds>(
          (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch())
          .count();
  std::atomic<long> answered{0}, failed{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < AClients; ++c)
    clients.emplace_back([&, c] {
      const std::string request =
          "GET /api/vorn/nada HTTP/1.1\r\nHost: vorn\r\nAuthorization: Bearer " +
          test::Token(R"({"sub":")" + std::to_string(c % kTokens) + R"(","exp":)" +
                      std::to_string(exp) + "}") +
          "\r\n\r\n";
      test::TRawConnection connection(APort);
      while (!stop) {
        connection.Send(request);
        const auto answer = connection.Read();
        if (!answer || answer->Status != 200) {
          ++failed;
          return;
        }
        ++answered;
      }
    });
  const double took = bench::Seconds([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(ASeconds));
    stop = true;
    for (auto& client : clients) client.join();
  });
  if (failed) std::fprintf(stderr, "%ld clients stopped on a failed answer\n", failed.load());
  return answered / took;
}

}  // namespace

int main(int argc, char** argv) {
  const int clients = argc > 1 ? std::atoi(argv[1]) : 16;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 3;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;

  test::TAuthStandIn auth;
  test::TStandInAnswer confirmed;
  confirmed.DelayMs = 1;
  auth.AnswerAuthorize(confirmed);
  TBed off(auth.AuthUrl(), std::chrono::seconds(0));
  TBed on(auth.AuthUrl(), std::chrono::seconds(60));

  std::printf("%u cores, %d clients (%d tokens), confirmation 1 ms away, %d rounds of %.0f s\n",
              std::thread::hardware_concurrency(), clients, kTokens, rounds, seconds);
  std::vector<double> offRates, onRates;
  for (int r = 0; r < rounds; ++r) {
    offRates.push_back(RequestsPerSecond(off.Server->Port(), clients, seconds));
    onRates.push_back(RequestsPerSecond(on.Server->Port(), clients, seconds));
    std::printf("round %d: cache off %.0f requests/s, cache on %.0f requests/s\n", r + 1,
                offRates.back(), onRates.back());
  }
  const double offMedian = bench::Median(offRates), onMedian = bench::Median(onRates);
  std::printf("median: cache off %.0f requests/s, cache on %.0f requests/s (x%.1f)\n", offMedian,
              onMedian, onMedian / offMedian);
  std::printf("confirmations made: cache off %llu, cache on %llu (hits %llu, misses %llu)\n",
              static_cast<unsigned long long>(off.Metrics->Duration.Count()),
              static_cast<unsigned long long>(on.Metrics->Duration.Count()),
              static_cast<unsigned long long>(on.Metrics->CacheHits.Value()),
              static_cast<unsigned long long>(on.Metrics->CacheMisses.Value()));
  return 0;
}

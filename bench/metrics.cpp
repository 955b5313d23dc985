// CPU per request of what counting answers adds on the request path: the router's match that
// notes the route before the middlewares, the in-flight gauge, the answer's counter and duration
// histogram, on the service's own route table. Compare with the service's CPU per request that
// bench/routes.sh prints (about 170 µs on the cheapest route).

#include "Data.Sources.h"
#include "Host.h"
#include "Http.Metrics.h"
#include "Measure.h"

#include <cstdio>
#include <memory>

using namespace vorn;

int main() {
  TDataSources sources("/nonexistent/setup.json");  // read by no handler here
  platform::TRouter router;
  router.SetPrefix("/api/vorn");
  RegisterRoutes(router, sources);
  platform::THttpMetrics metrics(router.Routes());
  constexpr int kRounds = 2'000'000;
  std::printf("%zu routes\n", router.Routes().size());

  // A path that matches a route shape but not its method: the router matches twice and answers
  // 405 without running a handler (what the noting of the route adds is one of those matches).
  platform::THttpRequest request;
  request.Method = "PATCH";
  request.Path = "/api/vorn/empenhos/5/liquidacoes/1/itens";
  const double routed = bench::Seconds([&] {
    for (int i = 0; i < kRounds; ++i) {
      platform::THttpResponse response;
      router.Execute(request, response);
    }
  });
  const double counted = bench::Seconds([&] {
    for (int i = 0; i < kRounds; ++i) {
      auto count =
          std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
      metrics.InFlight.Add(1);
      metrics.Answered(i % 40, "GET", 200, std::chrono::steady_clock::now() - *count);
      metrics.InFlight.Add(-1);
    }
  });
  std::printf("router, both matches and a 405 answer: %.0f ns per request\n",
              routed / kRounds * 1e9);
  std::printf(
      "counting one answer (clock, allocation, gauge, counter, histogram): %.0f ns per request\n",
      counted / kRounds * 1e9);
  return 0;
}

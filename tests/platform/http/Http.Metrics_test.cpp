/*
 * Reports answers to a THttpMetrics built from a router's routes and checks the samples it writes,
 * split by route pattern, method and status class.
 */
#include "Http.Metrics.h"
#include "Http.Router.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vorn::test {
namespace {

using namespace vorn::platform;
using namespace std::chrono_literals;

// A GET route answers HEAD too: those answers are told apart from its GETs, under its pattern.
TEST(HttpMetrics, HeadAnswersOfAGetRouteAreCountedUnderItsPatternAsHead) {
  TRouter router;
  const THandler none = [](THttpRequest&, THttpResponse&) {};
  // Registration order gives the route numbers used below: 0 is GET /api/a, 1 is POST /api/a and 2
  // is HEAD /api/b.
  router.SetPrefix("/api").Get("/a", none).Post("/a", none).AddRoute("HEAD", "/b", none);
  THttpMetrics metrics(router.Routes());
  metrics.Answered(0, "GET", 200, 1ms);
  metrics.Answered(0, "HEAD", 200, 1ms);
  metrics.Answered(0, "HEAD", 500, 1ms);
  metrics.Answered(1, "POST", 201, 1ms);
  metrics.Answered(2, "HEAD", 404, 1ms);
  // Route -1 stands for a request that matched no route; it is counted as "unmatched".
  metrics.Answered(-1, "HEAD", 404, 1ms);
  TMetricsText text;
  metrics.Write(text);
  // Durations are counted without the status, so the HEAD answers 200 and 500 add up to 2. The
  // line break added to each sample stops a value of 1 from matching 10.
  for (const char* sample : {
           R"(vorn_http_requests_total{route="/api/a",method="GET",status="2xx"} 1)",
           R"(vorn_http_requests_total{route="/api/a",method="HEAD",status="2xx"} 1)",
           R"(vorn_http_requests_total{route="/api/a",method="HEAD",status="5xx"} 1)",
           R"(vorn_http_requests_total{route="/api/a",method="POST",status="2xx"} 1)",
           R"(vorn_http_requests_total{route="/api/b",method="HEAD",status="4xx"} 1)",
           R"(vorn_http_requests_total{route="unmatched",method="HEAD",status="4xx"} 1)",
           R"(vorn_http_request_duration_seconds_count{route="/api/a",method="HEAD"} 2)",
       })
    EXPECT_NE(text.Text().find(std::string(sample) + "\n"), std::string::npos)
        << sample << " missing in\n"
        << text.Text();
}

}  // namespace
}  // namespace vorn::test

/*
 * Keeps one flat array of series, laid out once by the constructor, and picks from it by index for
 * each answer. Answered turns a route number, method and status into a series and a class counter,
 * and Write later walks the same array to produce the metrics text. The two agree only through the
 * layout: routes first, then the unmatched methods, then the HEAD series.
 */
#include "Http.Metrics.h"

#include <algorithm>

namespace vorn::platform {

namespace {

// The methods answers without a route are counted under; any other is "other".
constexpr std::array<std::string_view, 8> kMethods = {"GET",    "HEAD",    "POST",  "PUT",
                                                      "DELETE", "OPTIONS", "PATCH", "other"};

// The comparison is exact, so "get" counts as "other". The loop stops short of the last entry,
// which serves as the fallback.
std::size_t MethodIndex(std::string_view AMethod) {
  for (std::size_t i = 0; i + 1 < kMethods.size(); ++i)
    if (kMethods[i] == AMethod) return i;
  return kMethods.size() - 1;
}

// Indexed like TSeries::Answers, so its order and length must match kClasses.
constexpr std::array<std::string_view, 5> kClassNames = {"1xx", "2xx", "3xx", "4xx", "5xx"};

}  // namespace

// The array gets its full size here and does not grow later. With routes GET, POST, GET it holds 3
// + 8 + 2 = 13 series: 0 to 2 for the routes, 3 to 10 for the methods, 11 and 12 for HEAD, and
// FHeads is {11, 0, 12}. Zero can mean "none" because HEAD series start after the eight method
// series.
THttpMetrics::THttpMetrics(const std::vector<TRouteEntry>& ARoutes)
    : FSeries(
          ARoutes.size() + kMethods.size() +
          static_cast<std::size_t>(std::count_if(ARoutes.begin(), ARoutes.end(),
                                                 [](const auto& r) { return r.Method == "GET"; }))),
      FRoutes(ARoutes.size()),
      FHeads(ARoutes.size(), 0) {
  for (std::size_t i = 0; i < ARoutes.size(); ++i) {
    FSeries[i].Route = ARoutes[i].Pattern;
    FSeries[i].Method = ARoutes[i].Method;
  }
  for (std::size_t i = 0; i < kMethods.size(); ++i) {
    FSeries[FRoutes + i].Route = kUnmatched;
    FSeries[FRoutes + i].Method = kMethods[i];
  }
  std::size_t head = FRoutes + kMethods.size();
  for (std::size_t i = 0; i < ARoutes.size(); ++i)
    if (ARoutes[i].Method == "GET") {
      FHeads[i] = head;
      FSeries[head].Route = ARoutes[i].Pattern;
      FSeries[head++].Method = "HEAD";
    }
}

void THttpMetrics::Answered(int ARoute, std::string_view AMethod, int AStatus,
                            std::chrono::nanoseconds ADuration) {
  // A route matches its own method, and a GET route HEAD too, counted in a series of its own.
  std::size_t index = FRoutes + MethodIndex(AMethod);
  // In that layout, HEAD on route 2 goes to series 12, and an unrouted PROPFIND to 3 + 7 = 10,
  // "other". The check also keeps -1 and numbers past the routes from being used as an index.
  if (ARoute >= 0 && static_cast<std::size_t>(ARoute) < FRoutes) {
    index = static_cast<std::size_t>(ARoute);
    if (AMethod == "HEAD" && FHeads[index] != 0) index = FHeads[index];
  }
  TSeries& series = FSeries[index];
  // 404 gives 4 - 1 = 3, the "4xx" slot. A status outside 100 to 599 adds to no class, but its
  // duration is still observed.
  const int statusClass = AStatus / 100 - 1;
  if (statusClass >= 0 && statusClass < static_cast<int>(kClasses))
    series.Answers[static_cast<std::size_t>(statusClass)].Add();
  series.Durations.Observe(ADuration);
}

void THttpMetrics::Write(TMetricsText& AText) const {
  AText.Family("vorn_http_requests_total", "counter",
               "Answers by route pattern, method and status class.");
  // Zero counts are skipped class by class, so a route that has only answered 200 writes a single
  // "2xx" sample.
  for (const auto& series : FSeries)
    for (std::size_t i = 0; i < kClasses; ++i)
      if (const auto count = series.Answers[i].Value())
        AText.Sample(
            "vorn_http_requests_total",
            {{"route", series.Route}, {"method", series.Method}, {"status", kClassNames[i]}},
            static_cast<double>(count));
  AText.Family("vorn_http_request_duration_seconds", "histogram",
               "Time from reading a request to its answer (a streamed answer: its last byte), by "
               "route pattern and method.");
  for (const auto& series : FSeries)
    if (series.Durations.Count() > 0)
      AText.Histogram("vorn_http_request_duration_seconds",
                      {{"route", series.Route}, {"method", series.Method}},
                      series.Durations.Snapshot());
  AText.Family("vorn_http_requests_in_flight", "gauge",
               "Requests read and not yet answered, those waiting for a worker included.");
  AText.Sample("vorn_http_requests_in_flight", static_cast<double>(InFlight.Value()));
  AText.Family("vorn_http_queue_depth", "gauge", "Requests waiting for a free worker.");
  // Reports 0 until QueueDepth is set, since calling an empty std::function throws.
  AText.Sample("vorn_http_queue_depth", QueueDepth ? static_cast<double>(QueueDepth()) : 0);
  AText.Family("vorn_http_queue_refused_total", "counter",
               "Requests answered 503 because the workers' queue was full.");
  AText.Sample("vorn_http_queue_refused_total", static_cast<double>(Refused.Value()));
}

}  // namespace vorn::platform

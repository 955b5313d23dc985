#include "Http.Metrics.h"

namespace vorn::platform {

namespace {

// The methods answers without a route are counted under; any other is "other".
constexpr std::array<std::string_view, 8> kMethods = {"GET",    "HEAD",    "POST",  "PUT",
                                                      "DELETE", "OPTIONS", "PATCH", "other"};

std::size_t MethodIndex(std::string_view AMethod) {
  for (std::size_t i = 0; i + 1 < kMethods.size(); ++i)
    if (kMethods[i] == AMethod) return i;
  return kMethods.size() - 1;
}

constexpr std::array<std::string_view, 5> kClassNames = {"1xx", "2xx", "3xx", "4xx", "5xx"};

}  // namespace

THttpMetrics::THttpMetrics(const std::vector<TRouteEntry>& ARoutes)
    : FSeries(ARoutes.size() + kMethods.size()), FRoutes(ARoutes.size()) {
  for (std::size_t i = 0; i < ARoutes.size(); ++i) {
    FSeries[i].Route = ARoutes[i].Pattern;
    FSeries[i].Method = ARoutes[i].Method;
  }
  for (std::size_t i = 0; i < kMethods.size(); ++i) {
    FSeries[FRoutes + i].Route = kUnmatched;
    FSeries[FRoutes + i].Method = kMethods[i];
  }
}

void THttpMetrics::Answered(int ARoute, std::string_view AMethod, int AStatus,
                            std::chrono::nanoseconds ADuration) {
  // A route matches its own method only, so its series holds one method.
  const std::size_t index = ARoute >= 0 && static_cast<std::size_t>(ARoute) < FRoutes
                                ? static_cast<std::size_t>(ARoute)
                                : FRoutes + MethodIndex(AMethod);
  TSeries& series = FSeries[index];
  const int statusClass = AStatus / 100 - 1;
  if (statusClass >= 0 && statusClass < static_cast<int>(kClasses))
    series.Answers[static_cast<std::size_t>(statusClass)].Add();
  series.Durations.Observe(ADuration);
}

void THttpMetrics::Write(TMetricsText& AText) const {
  AText.Family("vorn_http_requests_total", "counter",
               "Answers by route pattern, method and status class.");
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
  AText.Sample("vorn_http_queue_depth", QueueDepth ? static_cast<double>(QueueDepth()) : 0);
  AText.Family("vorn_http_queue_refused_total", "counter",
               "Requests answered 503 because the workers' queue was full.");
  AText.Sample("vorn_http_queue_refused_total", static_cast<double>(Refused.Value()));
}

}  // namespace vorn::platform

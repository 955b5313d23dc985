#pragma once
// What the HTTP server counts: answers by route pattern, method and status class with their
// durations, requests in flight, the workers' queue and the requests it refused when full. The
// series are made at start-up from the router's routes, so the request path only indexes arrays
// of atomics, and label values never come from a raw path.

#include "Http.Router.h"
#include "Metrics.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::platform {

class THttpMetrics {
 public:
  // ARoutes: the router's routes (TRouter::Routes), every one registered.
  explicit THttpMetrics(const std::vector<TRouteEntry>& ARoutes);

  // An answer sent: ARoute is THttpRequest::Route (-1 when no route matched or the transport
  // answered before routing), AMethod the request's method.
  void Answered(int ARoute, std::string_view AMethod, int AStatus,
                std::chrono::nanoseconds ADuration);
  TGauge InFlight;   // requests read and not yet answered, queued ones included
  TCounter Refused;  // requests refused with 503 because the queue was full
  // Requests waiting for a worker; set by the server when it starts.
  std::function<std::size_t()> QueueDepth;

  // The families vorn_http_requests_total, vorn_http_request_duration_seconds,
  // vorn_http_requests_in_flight, vorn_http_queue_depth and vorn_http_queue_refused_total.
  // Series that never counted an answer are left out.
  void Write(TMetricsText& AText) const;

  // The label of answers no route pattern names.
  static constexpr std::string_view kUnmatched = "unmatched";

 private:
  static constexpr std::size_t kClasses = 5;  // 1xx .. 5xx
  struct TSeries {
    std::string Route;
    std::string Method;
    std::array<TCounter, kClasses> Answers;
    THistogram Durations;
  };
  // One per route, then one per method for the answers no route matched, then one for the HEAD
  // requests of each GET route.
  std::vector<TSeries> FSeries;
  std::size_t FRoutes;
  std::vector<std::size_t> FHeads;  // per route: its HEAD series, 0 for a route not of GET
};

}  // namespace vorn::platform

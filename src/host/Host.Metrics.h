#pragma once
// GET <path>: the service's metrics in the Prometheus text format (0.0.4) for a scraper: the HTTP
// server's answers and queue, each connection pool, the token confirmations, the notifier and the
// process. Public like the ping (a scraper carries no token) and left out of the access log.

#include "Db.Connection.h"
#include "Http.Metrics.h"
#include "Http.Router.h"
#include "Metrics.h"
#include "Middleware.JWT.h"
#include "Notifier.Metrics.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace vorn {

// The calls that confirm tokens at the authentication service.
struct TAuthMetrics {
  platform::THistogram Duration;
  platform::TCounter Refused;      // answered, but not with 204: the token was not confirmed
  platform::TCounter Unreachable;  // no answer: connection refused, name unknown, ...
  platform::TCounter TimedOut;     // no answer within the call's time-out
  // With the confirmation cache on: requests it let pass without a call, and those it did not.
  platform::TCounter CacheHits;
  platform::TCounter CacheMisses;
  void Write(platform::TMetricsText& AText) const;
};

// AConfirmation, each call timed and its failures counted by kind in AMetrics.
TTokenConfirmation MeasuredConfirmation(std::shared_ptr<TAuthMetrics> AMetrics,
                                        TTokenConfirmation AConfirmation);

struct TServiceMetrics {
  std::chrono::system_clock::time_point Started = std::chrono::system_clock::now();
  // Made once every route is registered; the server counts into it.
  std::shared_ptr<platform::THttpMetrics> Http;
  std::shared_ptr<TAuthMetrics> Auth = std::make_shared<TAuthMetrics>();
  std::shared_ptr<TNotifierMetrics> Notifier = std::make_shared<TNotifierMetrics>();
};

// The scrape's text: AMetrics, then every pool of APools, the process and the build.
std::string MetricsText(const TServiceMetrics& AMetrics,
                        const platform::TDbConnectionManager& APools);

// Registers GET APath answering MetricsText; both must outlive the requests.
void RegisterMetricsRoute(platform::TRouter& ARouter, std::string_view APath,
                          const TServiceMetrics& AMetrics,
                          const platform::TDbConnectionManager& APools);

}  // namespace vorn

#include "Host.Metrics.h"

#include "Host.OpenAPI.h"
#include "Host.Ping.h"
#include "Host.Status.h"

#include <utility>

namespace vorn {

void TAuthMetrics::Write(platform::TMetricsText& AText) const {
  AText.Family("vorn_auth_request_duration_seconds", "histogram",
               "Token confirmations at the authentication service, answered or not.");
  AText.Histogram("vorn_auth_request_duration_seconds", {}, Duration.Snapshot());
  AText.Family("vorn_auth_failures_total", "counter",
               "Token confirmations that failed, by kind: refused (answered other than 204), "
               "unreachable (no answer), timeout (no answer in time).");
  AText.Sample("vorn_auth_failures_total", {{"kind", "refused"}},
               static_cast<double>(Refused.Value()));
  AText.Sample("vorn_auth_failures_total", {{"kind", "unreachable"}},
               static_cast<double>(Unreachable.Value()));
  AText.Sample("vorn_auth_failures_total", {{"kind", "timeout"}},
               static_cast<double>(TimedOut.Value()));
  AText.Family("vorn_auth_cache_hits_total", "counter",
               "Tokens taken as confirmed from the confirmation cache, without a call.");
  AText.Sample("vorn_auth_cache_hits_total", static_cast<double>(CacheHits.Value()));
  AText.Family("vorn_auth_cache_misses_total", "counter",
               "Tokens the confirmation cache did not hold, confirmed by a call.");
  AText.Sample("vorn_auth_cache_misses_total", static_cast<double>(CacheMisses.Value()));
}

TTokenConfirmation MeasuredConfirmation(std::shared_ptr<TAuthMetrics> AMetrics,
                                        TTokenConfirmation AConfirmation) {
  return [metrics = std::move(AMetrics),
          confirmation = std::move(AConfirmation)](const platform::THttpClientRequest& ARequest) {
    const auto start = std::chrono::steady_clock::now();
    const auto took = [&] { metrics->Duration.Observe(std::chrono::steady_clock::now() - start); };
    try {
      auto answer = confirmation(ARequest);
      took();
      if (answer.Status != 204) metrics->Refused.Add();
      return answer;
    } catch (const platform::EHttpClientError& e) {
      took();
      if (e.Status != 0)
        metrics->Refused.Add();
      else if (e.TimedOut)
        metrics->TimedOut.Add();
      else
        metrics->Unreachable.Add();
      throw;
    }
  };
}

namespace {

void WritePools(platform::TMetricsText& AText, const platform::TDbConnectionManager& APools) {
  std::vector<std::pair<std::string, platform::TDbConnectionManager::TPoolStats>> pools;
  for (auto& name : APools.Names()) {
    auto stats = APools.Stats(name);
    pools.emplace_back(std::move(name), std::move(stats));
  }
  const auto gauge = [&](const char* AName, const char* AHelp, auto AValueOf) {
    AText.Family(AName, "gauge", AHelp);
    for (const auto& [name, stats] : pools)
      AText.Sample(AName, {{"pool", name}}, static_cast<double>(AValueOf(stats)));
  };
  using TStats = platform::TDbConnectionManager::TPoolStats;
  gauge("vorn_db_pool_connections_open",
        "Connections open to the database (one pool per fiscal year, one for the dictionary).",
        [](const TStats& AStats) { return AStats.Open; });
  gauge("vorn_db_pool_connections_borrowed", "Connections out with requests or the notifier.",
        [](const TStats& AStats) { return AStats.Borrowed; });
  gauge("vorn_db_pool_connections_idle", "Connections idle in the pool.",
        [](const TStats& AStats) { return AStats.Idle; });
  gauge("vorn_db_pool_borrowers_waiting", "Borrowers waiting for a connection to come free.",
        [](const TStats& AStats) { return AStats.Waiting; });
  AText.Family("vorn_db_pool_borrow_duration_seconds", "histogram",
               "Time from asking the pool for a connection to holding one.");
  for (const auto& [name, stats] : pools)
    AText.Histogram("vorn_db_pool_borrow_duration_seconds", {{"pool", name}}, stats.BorrowTime);
}

}  // namespace

std::string MetricsText(const TServiceMetrics& AMetrics,
                        const platform::TDbConnectionManager& APools) {
  platform::TMetricsText text;
  if (AMetrics.Http) AMetrics.Http->Write(text);
  WritePools(text, APools);
  AMetrics.Auth->Write(text);
  AMetrics.Notifier->Write(text);
  platform::WriteProcessMetrics(text, AMetrics.Started);
  text.Family("vorn_build_info", "gauge", "The running build; the value is always 1.");
  text.Sample("vorn_build_info", {{"version", CompiledVersion()}}, 1);
  return text.Text();
}

void RegisterMetricsRoute(platform::TRouter& ARouter, std::string_view APath,
                          const TServiceMetrics& AMetrics,
                          const platform::TDbConnectionManager& APools) {
  ARouter
      .Get(RoutePath(APath),
           [&AMetrics, &APools](platform::THttpRequest&, platform::THttpResponse& AResponse) {
             AResponse.Status = 200;
             AResponse.Send(MetricsText(AMetrics, APools));
             AResponse.ContentType = std::string(platform::TMetricsText::kContentType);
             AResponse.Unlogged = true;
           })
      .Describe(THostRouteDoc{
          .Summary = "Metrics for Prometheus",
          .Description =
              "The service's metrics in the Prometheus text exposition format 0.0.4: answers by "
              "route pattern, method and status class with their durations, requests in flight, "
              "the workers' queue, each connection pool, the token confirmations, the notifier, "
              "the process and the build. Needs no token; not written to the access log. Meant "
              "for the scraper only: keep it from the internet (deploy/nginx/vorn.conf does).",
          .Responses = R"json({"200": {"description": "The metrics", "content":
              {"text/plain": {"schema": {"type": "string"}}}}})json"});
}

}  // namespace vorn

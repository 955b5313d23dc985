#pragma once
// Start-up: builds the router with its middleware chain and route table, starts the background
// work, opens the access log and hands over to the listener; Unload undoes it at the end.

#include "Data.Sources.h"
#include "Host.Metrics.h"
#include "Host.Status.h"
#include "Http.AccessLog.h"
#include "Http.Router.h"
#include "Http.Server.h"
#include "Middleware.JWT.Cache.h"
#include "Notificacao.Empenho.Liquidado.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

inline constexpr const char* kRoutePrefix = "/api/vorn";
inline constexpr int kSystemId = 7;
// The OpenAPI document of the routes, public like the ping.
inline constexpr const char* kOpenApiPath = "/openapi.json";
// The reference page, which renders that document, and the files it loads below it; public too.
inline constexpr const char* kDocsPath = "/docs";
// The metrics for Prometheus, public too (a scraper carries no token).
inline constexpr const char* kMetricsPath = "/metrics";

class THost {
 public:
  // ASettingsFile: the settings file the host and everything it starts reads.
  explicit THost(std::string ASettingsFile)
      : Sources(std::make_unique<TDataSources>(std::move(ASettingsFile))) {}
  ~THost();  // runs Unload when it has not run
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  // The settings file and the connection pools of every database the host reaches; made and
  // started first, gone last.
  std::unique_ptr<TDataSources> Sources;
  platform::TRouter Router;
  std::shared_ptr<platform::TAccessLog> AccessLog = std::make_shared<platform::TAccessLog>();
  // Made with the host, so the start time it tells is the host's; the ping route shares it.
  std::shared_ptr<const TServiceStatus> Status = std::make_shared<const TServiceStatus>();
  // What the server, the token confirmations and the notifier count, for the metrics route.
  std::shared_ptr<TServiceMetrics> Metrics = std::make_shared<TServiceMetrics>();
  // The token confirmations the authentication service gave, remembered for the seconds of
  // "segundosCacheToken"; null when that is 0 and every request is confirmed.
  std::shared_ptr<TConfirmationCache> Confirmations;
  // Runs from start-up until Unload; null when start-up was told not to start it.
  std::unique_ptr<TNotificacaoEmpenhoLiquidado> Notifier;
  // The HTTP server, when the listen step made one; it serves Router.
  std::unique_ptr<platform::THttpServer> Server;

  // The server stops first (it waits for the requests it is running), then the notifier (after
  // the payment in hand), the host lets go of the status, the connection pools close, and the
  // access log writes its last lines. Runs once.
  void Unload();

 private:
  bool FUnloaded = false;
};

struct THostOptions {
  std::string SettingsFile;    // empty: DefaultSettingsFile()
  std::string LogFolder;       // empty: "logs" beside the executable
  std::string ExecutableName;  // empty: the executable's file name
  // Starts serving (binds the socket); a failure fails the start-up.
  std::function<void(THost&)> Listen;
  // Whether start-up starts the paid-commitment notifier; off where the settings name databases
  // it must not work on.
  bool StartNotifier = true;
};

// The route table, in its order: the resource modules in theirs (Resources.Modules.h), with the
// connection test in front of the last of them, the fuel refills.
void RegisterRoutes(platform::TRouter& ARouter, TDataSources& ASources);

// The paths the token middleware lets through without a token, below ARouter's prefix: the ping,
// the readiness, the OpenAPI document, the reference page and its files, the metrics.
std::vector<std::string> PublicPaths(const platform::TRouter& ARouter);

// The start-up steps in order. Any error other than the notifier's propagates; the settings
// file missing gives "<full path> not found".
std::unique_ptr<THost> StartHost(const THostOptions& AOptions);

}  // namespace vorn

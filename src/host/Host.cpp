/*
 * Assembles the service and takes it down again. StartHost creates the host, builds the middleware
 * from the settings, registers the routes, then starts the notifier, opens the access log and
 * finally listens. The host owns what these steps create, and Unload releases it in an order that
 * keeps the connection pools until their users are gone.
 */
#include "Host.h"

#include "Base.URL.h"
#include "Connection.ClientLibrary.h"
#include "Db.Connection.h"
#include "Host.Chain.h"
#include "Host.Connection.Test.h"
#include "Host.Docs.h"
#include "Host.Log.h"
#include "Host.OpenAPI.h"
#include "Host.Ping.h"
#include "Host.Ready.h"
#include "Middleware.CORS.h"
#include "Middleware.JWT.h"
#include "Resources.Modules.h"
#include "Settings.Paths.h"

#include <filesystem>
#include <utility>

namespace vorn {
namespace {

// The call that confirms tokens, timed and counted, behind the host's confirmation cache when
// the settings turn it on.
TTokenConfirmation TokenConfirmation(THost& AHost) {
  // The measurement wraps the send itself and the cache, if used, wraps the measurement, so the
  // inner timing covers calls that are really sent.
  TTokenConfirmation confirmation =
      MeasuredConfirmation(AHost.Metrics->Auth, &platform::THttpClient::Send);
  const auto cacheSeconds = AHost.Sources->ReadSettings()->SegundosCacheToken.Value();
  // Zero seconds means no cache, and AHost.Confirmations is left unset. The value is read once
  // here, so a changed setting needs a new start.
  if (cacheSeconds.count() == 0) return confirmation;
  AHost.Confirmations = std::make_shared<TConfirmationCache>(cacheSeconds);
  return CachedConfirmation(AHost.Confirmations, AHost.Metrics->Auth, std::move(confirmation));
}

// Started with the host's metrics; it catches its own failures.
std::unique_ptr<TNotificacaoEmpenhoLiquidado> StartNotifier(THost& AHost) {
  TNotifierOptions options;
  options.Metrics = AHost.Metrics->Notifier;
  auto notifier =
      std::make_unique<TNotificacaoEmpenhoLiquidado>(*AHost.Sources, std::move(options));
  notifier->Start();
  return notifier;
}

}  // namespace

void RegisterRoutes(platform::TRouter& ARouter, TDataSources& ASources) {
  const auto& resources = ResourceModules();
  // The last resource module is held back to follow the connection test: modules A, B, C register
  // as A, B, test, C. The list must not be empty, and an entry added at its end would take over
  // that last place.
  const auto refills = resources.end() - 1;
  for (auto module = resources.begin(); module != refills; ++module)
    RegisterResource(ARouter, **module, ASources);
  RegisterConnectionTest(ARouter, ASources);
  RegisterResource(ARouter, **refills, ASources);
}

// Call this after SetPrefix, so that the composed paths match the registered ones. The log route
// is not listed and so needs a token.
std::vector<std::string> PublicPaths(const platform::TRouter& ARouter) {
  return {ARouter.ComposePath("/ping"),
          ARouter.ComposePath("/ready"),
          ARouter.ComposePath(kOpenApiPath),
          ARouter.ComposePath(kDocsPath),
          ARouter.ComposePath(std::string(kDocsPath) + "/:file"),
          ARouter.ComposePath(kMetricsPath)};
}

THost::~THost() {
  Unload();
}

void THost::Unload() {
  // An explicit Unload followed by the destructor does the work once.
  if (FUnloaded) return;
  FUnloaded = true;
  // Server is still null when start-up raised before listening; the destructor then runs these
  // same steps on a partly started host.
  if (Server) Server->Stop();
  Notifier.reset();
  // This drops the host's share only; the ping handler keeps its own.
  Status.reset();
  // After the modules, which may still use connections; before the client library's teardown.
  Sources->Pools.Shutdown();
  AccessLog->Close();
}

std::unique_ptr<THost> StartHost(const THostOptions& AOptions) {
  auto host = std::make_unique<THost>(AOptions.SettingsFile.empty() ? DefaultSettingsFile()
                                                                    : AOptions.SettingsFile);
  TDataSources& sources = *host->Sources;
  sources.Pools.Start();
  auto& router = host->Router;

  // Built first: it reads its origins from the settings.
  platform::TMiddleware cors = CORSFromSettings(sources.SettingsFile);
  router.SetPrefix(kRoutePrefix);
  // The token middleware and the readiness route get this same address, so readiness tests the
  // service that tokens depend on.
  std::string authUrl = AuthUrl(*sources.ReadSettings(), TServiceBase::Interna);
  // One list serves both the middleware and the OpenAPI document, which keeps the documented
  // security in step with what is enforced.
  const std::vector<std::string> publicPaths = PublicPaths(router);
  platform::TMiddleware jwt = JWT(authUrl, publicPaths, kSystemId, TokenConfirmation(*host));
  UseGlobalChain(router,
                 {.AccessLog = host->AccessLog, .Cors = std::move(cors), .Jwt = std::move(jwt)});

  RegisterRoutes(router, sources);
  RegisterLogRoute(router, "log");
  RegisterPingRoute(router, "ping", host->Status);
  RegisterReadyRoute(router, "/ready", authUrl, sources);
  RegisterOpenApi(router, kOpenApiPath, publicPaths);
  RegisterDocsRoute(router, kDocsPath);
  RegisterMetricsRoute(router, kMetricsPath, *host->Metrics, sources.Pools);
  // Every route is known now: the server counts answers by them.
  host->Metrics->Http = std::make_shared<platform::THttpMetrics>(router.Routes());

  // Released when start-up ends, whether the remaining steps succeed or raise.
  const TDriverLinkConfiguration driver(sources.Pools);
  if (AOptions.StartNotifier) host->Notifier = StartNotifier(*host);
  std::string folder =
      AOptions.LogFolder.empty() ? ApplicationFolder() + "logs" : AOptions.LogFolder;
  std::string name = AOptions.ExecutableName.empty()
                         ? std::filesystem::path(ApplicationFile()).filename().string()
                         : AOptions.ExecutableName;
  host->AccessLog->Open(folder, name);
  // Listening comes last, when routes, metrics and log are in place. An empty Listen gives a host
  // that is fully built but not listening.
  if (AOptions.Listen) AOptions.Listen(*host);
  return host;
}

}  // namespace vorn

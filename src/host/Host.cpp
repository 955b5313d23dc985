#include "Host.h"

#include "Base.URL.h"
#include "Db.Connection.h"
#include "Host.Chain.h"
#include "Host.OpenAPI.h"
#include "Settings.Paths.h"

#include <filesystem>
#include <utility>

namespace vorn {
namespace {

// The call that confirms tokens, timed and counted, behind the host's confirmation cache when
// the settings turn it on.
TTokenConfirmation TokenConfirmation(THost& AHost) {
  TTokenConfirmation confirmation =
      MeasuredConfirmation(AHost.Metrics->Auth, &platform::THttpClient::Send);
  const auto cacheSeconds = AHost.Sources->ReadSettings()->SegundosCacheToken.Value();
  if (cacheSeconds.count() == 0) return confirmation;
  AHost.Confirmations = std::make_shared<TConfirmationCache>(cacheSeconds);
  return CachedConfirmation(AHost.Confirmations, AHost.Metrics->Auth, std::move(confirmation));
}

}  // namespace

THost::~THost() {
  Unload();
}

void THost::Unload() {
  if (FUnloaded) return;
  FUnloaded = true;
  if (Server) Server->Stop();
  Notifier.reset();
  Status.reset();
  for (const auto& step : UnloadSteps) step();
  // After the modules, which may still use connections; before the client library's teardown.
  Sources->Pools.Shutdown();
  AccessLog->Close();
}

std::unique_ptr<THost> StartHost(const TStartupModules& AModules, const THostOptions& AOptions) {
  auto host = std::make_unique<THost>(AOptions.SettingsFile.empty() ? DefaultSettingsFile()
                                                                    : AOptions.SettingsFile);
  TDataSources& sources = *host->Sources;
  sources.Pools.Start();
  host->UnloadSteps = AModules.UnloadSteps;
  auto& router = host->Router;

  platform::TMiddleware cors = AModules.Cors ? AModules.Cors(sources) : nullptr;
  if (AModules.ConfigureSerializer) AModules.ConfigureSerializer();
  router.SetPrefix(kRoutePrefix);
  std::string authUrl = AuthUrl(*sources.ReadSettings(), TServiceBase::Interna);
  const std::vector<std::string> publicPaths{router.ComposePath("/ping"),
                                             router.ComposePath("/ready"),
                                             router.ComposePath(kOpenApiPath),
                                             router.ComposePath(kDocsPath),
                                             router.ComposePath(std::string(kDocsPath) + "/:file"),
                                             router.ComposePath(kMetricsPath)};
  platform::TMiddleware jwt =
      AModules.Jwt ? AModules.Jwt(authUrl, publicPaths, kSystemId, TokenConfirmation(*host))
                   : nullptr;

  UseGlobalChain(router,
                 {.AccessLog = host->AccessLog, .Cors = std::move(cors), .Jwt = std::move(jwt)});

  for (const auto& registry : AModules.Routes) registry(router, sources);
  if (AModules.LogRoute) AModules.LogRoute(router, "log");
  if (AModules.PingRoute) AModules.PingRoute(router, "ping", host->Status);
  if (AModules.ReadyRoute) AModules.ReadyRoute(router, "/ready", authUrl, sources);
  RegisterOpenApi(router, kOpenApiPath, publicPaths);
  if (AModules.DocsRoute) AModules.DocsRoute(router, kDocsPath);
  RegisterMetricsRoute(router, kMetricsPath, *host->Metrics, sources.Pools);
  // Every route is known now: the server counts answers by them.
  host->Metrics->Http = std::make_shared<platform::THttpMetrics>(router.Routes());

  // Released when start-up ends, whether the remaining steps succeed or raise.
  std::shared_ptr<void> driver =
      AModules.DriverConfiguration ? AModules.DriverConfiguration(sources) : nullptr;
  if (AModules.StartNotifier)
    host->Notifier = AModules.StartNotifier(sources, host->Metrics->Notifier);
  std::string folder =
      AOptions.LogFolder.empty() ? ApplicationFolder() + "logs" : AOptions.LogFolder;
  std::string name = AOptions.ExecutableName.empty()
                         ? std::filesystem::path(ApplicationFile()).filename().string()
                         : AOptions.ExecutableName;
  host->AccessLog->Open(folder, name);
  if (AOptions.Listen) AOptions.Listen(*host);
  return host;
}

}  // namespace vorn

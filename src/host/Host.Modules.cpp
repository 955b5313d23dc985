/*
 * Fills a TStartupModules with one callable for each part of the service, mostly thin lambdas that
 * forward to the part's own function. ServiceModules runs none of them except ResourceModules,
 * which it needs to order the routes; the rest happens when the caller invokes a member. Routes is
 * the one list, and its order is the order of registration.
 */
#include "Host.Startup.h"

#include "Connection.ClientLibrary.h"
#include "Host.Connection.Test.h"
#include "Host.Docs.h"
#include "Host.Log.h"
#include "Host.Ping.h"
#include "Host.Ready.h"
#include "Middleware.CORS.h"
#include "Middleware.JWT.h"
#include "Notificacao.Empenho.Liquidado.h"
#include "Resources.Modules.h"

#include <algorithm>
#include <utility>

namespace vorn {

// The one list of the modules that make up the service, in start-up order (see Host.Startup.h).
TStartupModules ServiceModules() {
  TStartupModules m;
  m.Cors = [](TDataSources& ASources) { return CORSFromSettings(ASources.SettingsFile); };
  m.Jwt = [](const std::string& AUrl, const std::vector<std::string>& APublic, int AId,
             TTokenConfirmation AConfirmation) {
    return JWT(AUrl, APublic, AId, std::move(AConfirmation));
  };
  // Route-table order: the resource modules in theirs, the connection test in front of the fuel
  // refills (after the web parameters).
  const auto& resources = ResourceModules();
  // When no module has this name, refills is the end of the list: the first loop then adds every
  // resource, the connection test comes last and the second loop adds nothing.
  const auto refills =
      std::find_if(resources.begin(), resources.end(),
                   [](const TResource* AModule) { return AModule->Name == "Abastecimentos"; });
  // Each callable keeps the pointer, not a copy, so the resource modules must outlive the returned
  // TStartupModules.
  const auto registry = [](const TResource* AModule) {
    return [AModule](platform::TRouter& ARouter, TDataSources& ASources) {
      RegisterResource(ARouter, *AModule, ASources);
    };
  };
  for (auto module = resources.begin(); module != refills; ++module)
    m.Routes.push_back(registry(*module));
  m.Routes.push_back(&RegisterConnectionTest);
  for (auto module = refills; module != resources.end(); ++module)
    m.Routes.push_back(registry(*module));
  m.LogRoute = [](platform::TRouter& ARouter, const std::string& AName) {
    RegisterLogRoute(ARouter, AName);
  };
  m.PingRoute = [](platform::TRouter& ARouter, const std::string& AName,
                   std::shared_ptr<const TServiceStatus> AStatus) {
    RegisterPingRoute(ARouter, AName, std::move(AStatus));
  };
  m.ReadyRoute = &RegisterReadyRoute;
  m.DocsRoute = [](platform::TRouter& ARouter, const std::string& AName) {
    RegisterDocsRoute(ARouter, AName);
  };
  m.DriverConfiguration = [](TDataSources& ASources) {
    return std::make_shared<TDriverLinkConfiguration>(ASources.Pools);
  };
  m.StartNotifier = [](TDataSources& ASources,
                       std::shared_ptr<TNotifierMetrics> AMetrics) -> std::shared_ptr<void> {
    TNotifierOptions options;
    options.Metrics = std::move(AMetrics);
    // Returned as shared_ptr<void>, the notifier is still destroyed as its own type, since the
    // pointer keeps the deleter it was made with.
    auto notifier = std::make_shared<TNotificacaoEmpenhoLiquidado>(ASources, std::move(options));
    notifier->Start();
    return notifier;
  };
  return m;
}

}  // namespace vorn

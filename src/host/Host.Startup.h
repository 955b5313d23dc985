#pragma once
// The seams where the service's modules plug into start-up. StartHost (Host.h) calls
// them in its fixed order; Host.Modules.cpp lists the modules of this service. A module adds
// itself there with one line, e.g.
//   m.Cors = [](TDataSources& ASources) { return CORSFromSettings(ASources.SettingsFile); };
// Resource routes come from the list of resource modules (Resources.Modules.cpp), where a new
// resource adds its one entry.
// Empty slots are skipped, so tests can start the host with only the modules they need.

#include "Data.Sources.h"
#include "Host.Status.h"
#include "Http.Router.h"
#include "Middleware.JWT.h"
#include "Notifier.Metrics.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

// A registration of routes whose requests borrow from the host's connection pools.
using TRegistry = std::function<void(platform::TRouter&, TDataSources& ASources)>;
using TNamedRegistry = std::function<void(platform::TRouter&, const std::string& AName)>;

struct TStartupModules {
  // Cross-origin middleware; built first (it reads its settings), appended fourth.
  std::function<platform::TMiddleware(TDataSources& ASources)> Cors;
  // Dataset serializer configuration (member names in lower case).
  std::function<void()> ConfigureSerializer;
  // Access-token middleware from the authentication address, the public paths, the system
  // identifier and the call that confirms a token (counted for the metrics, and behind the host's
  // confirmation cache when "segundosCacheToken" turns it on); appended fifth.
  std::function<platform::TMiddleware(const std::string& AAuthUrl,
                                      const std::vector<std::string>& APublicPaths, int ASystemId,
                                      TTokenConfirmation AConfirmation)>
      Jwt;
  // Route registrations in route-table order: bank accounts, contracts, commitments,
  // revenue accounts, suppliers, authorized employees, purchase orders, web parameters,
  // connection test, fuel refills.
  std::vector<TRegistry> Routes;
  // The two diagnostic routes, registered as "log" and "ping"; the ping answers the status the
  // host made at its start.
  TNamedRegistry LogRoute;
  std::function<void(platform::TRouter&, const std::string& AName,
                     std::shared_ptr<const TServiceStatus> AStatus)>
      PingRoute;
  // The readiness route, registered as "ready" after them, given the token middleware's address.
  std::function<void(platform::TRouter&, const std::string& APath, const std::string& AAuthUrl,
                     TDataSources& ASources)>
      ReadyRoute;
  // The reference page and its files, registered as "/docs" after the OpenAPI document it shows.
  TNamedRegistry DocsRoute;
  // Points the host's connection pools at their client library; the object lives until start-up
  // ends.
  std::function<std::shared_ptr<void>(TDataSources& ASources)> DriverConfiguration;
  // Starts the notifier, counting into AMetrics and catching its own failures, and returns what
  // keeps it running: the host holds that and releases it first at unload, which stops the
  // notifier.
  std::function<std::shared_ptr<void>(TDataSources& ASources,
                                      std::shared_ptr<TNotifierMetrics> AMetrics)>
      StartNotifier;
  // Run in this order at unload, once the notifier has stopped (token settings).
  std::vector<std::function<void()>> UnloadSteps;
};

// The modules of this service (Host.Modules.cpp).
TStartupModules ServiceModules();

}  // namespace vorn

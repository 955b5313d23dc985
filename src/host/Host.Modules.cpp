#include "Host.Startup.h"

#include "Connection.ClientLibrary.h"
#include "Controllers.Empenhos.h"
#include "Controllers.Test.Connection.h"
#include "Generic.Controller.Log.h"
#include "Generic.Controller.Ping.h"
#include "Middleware.CORS.h"
#include "Middleware.JWT.h"
#include "Providers.Notificacao.Empenho.Liquidado.h"

namespace vorn {

// The one list of the modules that make up the service, in start-up order (see Host.Startup.h).
TStartupModules ServiceModules() {
  TStartupModules m;
  m.Cors = [] { return CORS(); };
  m.Jwt = [](const std::string& AUrl, const std::vector<std::string>& APublic, int AId) {
    return JWT(AUrl, APublic, AId);
  };
  // Route-table order: bank accounts, contracts, commitments, revenue accounts, suppliers,
  // authorized employees, purchase orders, web parameters, connection test, fuel refills.
  m.Controllers.push_back(&Controllers::Empenhos::Registry);
  m.Controllers.push_back(&Controllers::Test::Connection::Registry);
  m.LogController = [](platform::TRouter& ARouter, const std::string& AName) {
    TGenericLogController::New()->Registry(ARouter, AName);
  };
  m.PingController = [](platform::TRouter& ARouter, const std::string& AName) {
    TGenericPingController::New()->Registry(ARouter, AName);
  };
  m.DriverConfiguration = [] { return std::make_shared<TDriverLinkConfiguration>(); };
  m.StartNotifier = [] { TNotificacaoEmpenhoLiquidado::GetInstance().Start(); };
  m.UnloadSteps.push_back(&TNotificacaoEmpenhoLiquidado::FreeInstance);
  m.UnloadSteps.push_back(&jwt::ClearSettings);
  return m;
}

}  // namespace vorn

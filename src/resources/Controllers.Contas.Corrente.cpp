/*
 * Connects the bank account route to the service's list method and describes the answer by its
 * query.
 */
#include "Controllers.Contas.Corrente.h"

#include "Resource.Answer.h"
#include "Resource.Routes.h"
#include "Services.Contas.Corrente.h"

namespace vorn::Controllers::Contas::Corrente {

void Registry(platform::TRouter& ARouter) {
  // "empresa" has to match the path's ":empresa".
  ARouter.Get("/contas/correntes/:empresa", ListRoute(&TServiceContasCorrentes::ListAll, "empresa"))
      .Describe(ListAnswer(&TServiceContasCorrentes::ListAll, {"qryContasCorrentes"}));
}

}  // namespace vorn::Controllers::Contas::Corrente

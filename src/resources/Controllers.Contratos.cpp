/*
 * Connects the contract list and the item list to their service methods, each followed by its
 * description.
 */
#include "Controllers.Contratos.h"

#include "Resource.Answer.h"
#include "Resource.Routes.h"
#include "Services.Contratos.h"

namespace vorn::Controllers::Contratos {

void Registry(platform::TRouter& ARouter) {
  using TService = TServiceContratos;
  // Neither path has a variable part, so no names follow the methods.
  ARouter.Get("/contratos", ListRoute(&TService::GetContratos))
      .Describe(ListAnswer(&TService::GetContratos, {"qryContratos"}))
      .Get("/contratos/itens", ListRoute(&TService::GetItens))
      .Describe(ListAnswer(&TService::GetItens, {"qryItens"}));
}

}  // namespace vorn::Controllers::Contratos

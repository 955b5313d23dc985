/*
 * Connects the commitment routes to one service class: a list, a single object by id, and the
 * items and notes of a liquidation.
 */
#include "Controllers.Empenhos.h"

#include "Resource.Answer.h"
#include "Resource.Routes.h"
#include "Services.Empenhos.h"

namespace vorn::Controllers::Empenhos {

void Registry(platform::TRouter& ARouter) {
  using TService = TServiceEmpenhos;
  // The names after a method repeat the path's variable parts without the colon, in path order:
  // "pkemp", then "numliq".
  ARouter.Get("/empenhos", ListRoute(&TService::GetEmpenhos))
      .Describe(ListAnswer(&TService::GetEmpenhos, {"qryPesquisa"}))
      .Get("/empenhos/:id", ObjectRoute(&TService::GetById, "id"))
      .Describe(ObjectAnswer(&TService::GetById, "qryEmpenho"))
      .Get("/empenhos/:pkemp/liquidacoes/:numliq/itens",
           ListRoute(&TService::GetItensLiquidacao, "pkemp", "numliq"))
      .Describe(ListAnswer(&TService::GetItensLiquidacao, {"qryItensLiquidacao"}))
      .Get("/empenhos/:pkemp/liquidacoes/:numliq/notas",
           ListRoute(&TService::GetNotasLiquidacao, "pkemp", "numliq"))
      .Describe(ListAnswer(&TService::GetNotasLiquidacao, {"qryNotasLiquidacao"}));
}

}  // namespace vorn::Controllers::Empenhos

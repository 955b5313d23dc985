#include "Controllers.Empenhos.h"

#include "Resource.Routes.h"
#include "Services.Empenhos.h"

namespace vorn::Controllers::Empenhos {

void Registry(platform::TRouter& ARouter) {
  using TService = TServiceEmpenhos;
  ARouter.Get("/empenhos", ListRoute(&TService::GetEmpenhos))
      .Get("/empenhos/:id", ObjectRoute(&TService::GetById, "id"))
      .Get("/empenhos/:pkemp/liquidacoes/:numliq/itens",
           ListRoute(&TService::GetItensLiquidacao, "pkemp", "numliq"))
      .Get("/empenhos/:pkemp/liquidacoes/:numliq/notas",
           ListRoute(&TService::GetNotasLiquidacao, "pkemp", "numliq"));
}

}  // namespace vorn::Controllers::Empenhos

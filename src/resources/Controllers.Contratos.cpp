#include "Controllers.Contratos.h"

#include "Resource.Routes.h"
#include "Services.Contratos.h"

namespace vorn::Controllers::Contratos {

void Registry(platform::TRouter& ARouter) {
  using TService = TServiceContratos;
  ARouter.Get("/contratos", ListRoute(&TService::GetContratos))
      .Get("/contratos/itens", ListRoute(&TService::GetItens));
}

}  // namespace vorn::Controllers::Contratos

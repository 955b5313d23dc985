#include "Controllers.Abastecimentos.h"

#include "Resource.Routes.h"
#include "Services.Abastecimentos.h"

namespace vorn::Controllers::Abastecimentos {

void Registry(platform::TRouter& ARouter) {
  using TService = TServiceAbastecimentos;
  ARouter.Get("/abastecimentos/motorista/:cpf/validar", JsonRoute(&TService::GetMotorista, "cpf"))
      .Get("/abastecimentos/:cpf", PageRoute(&TService::GetAbastecimentos, "cpf"));
}

}  // namespace vorn::Controllers::Abastecimentos

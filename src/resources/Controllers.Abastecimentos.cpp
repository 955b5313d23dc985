/*
 * Binds the two refill routes to methods of one service class and attaches to each a description
 * of its answer.
 */
#include "Controllers.Abastecimentos.h"

#include "Resource.Answer.h"
#include "Resource.Routes.h"
#include "Services.Abastecimentos.h"

namespace vorn::Controllers::Abastecimentos {

void Registry(platform::TRouter& ARouter) {
  using TService = TServiceAbastecimentos;
  using enum platform::TFieldType;
  // The first path has four parts and the second two, so neither can take the other's requests.
  ARouter.Get("/abastecimentos/motorista/:cpf/validar", JsonRoute(&TService::GetMotorista, "cpf"))
      .Describe(JsonAnswer({{"isMotorista", ftBoolean},
                            {"isMotoristaBloqueado", ftBoolean},
                            {"isMotoristaCNHVencida", ftBoolean}}))
      .Get("/abastecimentos/:cpf", PageRoute(&TService::GetAbastecimentos, "cpf"))
      .Describe(PageAnswer(&TService::GetAbastecimentos, "qryPesquisa"));
}

}  // namespace vorn::Controllers::Abastecimentos

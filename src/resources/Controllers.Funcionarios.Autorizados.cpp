#include "Controllers.Funcionarios.Autorizados.h"

#include "Resource.Routes.h"
#include "Services.Funcionarios.Autorizados.h"

namespace vorn::Controllers::Funcionarios::Autorizados {

void Registry(platform::TRouter& ARouter) {
  using TService = TServiceFuncionariosAutorizados;
  ARouter.Get("/funcionarios/autorizados", ListRoute(&TService::ListAll))
      .Post("/funcionarios/autorizados", InsertRoute(&TService::Append))
      .Delete("/funcionarios/autorizados/:codif/:codif_socio/:cpf",
              NoContentRoute(&TService::Delete, "codif", "codif_socio", "cpf"));
}

}  // namespace vorn::Controllers::Funcionarios::Autorizados

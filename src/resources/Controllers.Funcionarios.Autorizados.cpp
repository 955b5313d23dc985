/*
 * Connects listing, adding and removing authorized employees to one service class, with a
 * description after each route.
 */
#include "Controllers.Funcionarios.Autorizados.h"

#include "Resource.Answer.h"
#include "Resource.Routes.h"
#include "Services.Funcionarios.Autorizados.h"

namespace vorn::Controllers::Funcionarios::Autorizados {

void Registry(platform::TRouter& ARouter) {
  using TService = TServiceFuncionariosAutorizados;
  // GET and POST share a path and differ only by method. DELETE names its record by three path
  // parts: codif, codif_socio and cpf.
  ARouter.Get("/funcionarios/autorizados", ListRoute(&TService::ListAll))
      .Describe(ListAnswer(&TService::ListAll, {"qryPesquisa"}))
      .Post("/funcionarios/autorizados", InsertRoute(&TService::Append))
      .Describe(InsertAnswer(&TService::Append, "qryCadastros"))
      .Delete("/funcionarios/autorizados/:codif/:codif_socio/:cpf",
              NoContentRoute(&TService::Delete, "codif", "codif_socio", "cpf"))
      .Describe(NoContentAnswer(&TService::Delete));
}

}  // namespace vorn::Controllers::Funcionarios::Autorizados

#include "Resources.Modules.h"

#include "Controllers.Abastecimentos.h"
#include "Controllers.Contas.Corrente.h"
#include "Controllers.Contratos.h"
#include "Controllers.Empenhos.h"
#include "Controllers.Fichas.Receitas.h"
#include "Controllers.Fornecedor.h"
#include "Controllers.Funcionarios.Autorizados.h"
#include "Controllers.Pedidos.h"
#include "Controllers.Web.Params.h"
#include "Services.Abastecimentos.h"
#include "Services.Contas.Corrente.h"
#include "Services.Contratos.h"
#include "Services.Empenhos.h"
#include "Services.Fichas.Receitas.h"
#include "Services.Fornecedor.h"
#include "Services.Funcionarios.Autorizados.h"
#include "Services.Pedidos.h"
#include "Services.Web.Params.h"

#include <algorithm>

namespace vorn {

const std::vector<TResourceModule>& ResourceModules() {
  static const std::vector<TResourceModule> modules{
      {"Contas.Corrente", &Controllers::Contas::Corrente::Registry,
       &TServiceContasCorrentes::Designs},
      {"Contratos", &Controllers::Contratos::Registry, &TServiceContratos::Designs},
      {"Empenhos", &Controllers::Empenhos::Registry, &TServiceEmpenhos::Designs},
      {"Fichas.Receitas", &Controllers::Fichas::Receitas::Registry,
       &TServiceFichasReceitas::Designs},
      {"Fornecedor", &Controllers::Fornecedor::Registry, &TServiceFornecedor::Designs},
      {"Funcionarios.Autorizados", &Controllers::Funcionarios::Autorizados::Registry,
       &TServiceFuncionariosAutorizados::Designs},
      {"Pedidos", &Controllers::Pedidos::Registry, &TServicePedidos::Designs},
      {"Web.Params", &Controllers::Web::Params::Registry, &TServiceWebParams::Designs},
      {"Abastecimentos", &Controllers::Abastecimentos::Registry, &TServiceAbastecimentos::Designs},
  };
  return modules;
}

const TResourceModule* FindResourceModule(std::string_view AName) {
  const auto& modules = ResourceModules();
  const auto found =
      std::find_if(modules.begin(), modules.end(),
                   [&](const TResourceModule& AModule) { return AModule.Name == AName; });
  return found == modules.end() ? nullptr : &*found;
}

}  // namespace vorn

#include "Resources.Modules.h"

#include "Controllers.Abastecimentos.h"
#include "Controllers.Empenhos.h"
#include "Controllers.Fornecedor.h"
#include "Controllers.Funcionarios.Autorizados.h"
#include "Services.Abastecimentos.h"
#include "Services.Empenhos.h"
#include "Services.Fornecedor.h"
#include "Services.Funcionarios.Autorizados.h"

#include <algorithm>

namespace vorn {

const std::vector<TResourceModule>& ResourceModules() {
  static const std::vector<TResourceModule> modules{
      {"Empenhos", &Controllers::Empenhos::Registry, &TServiceEmpenhos::Designs},
      {"Fornecedor", &Controllers::Fornecedor::Registry, &TServiceFornecedor::Designs},
      {"Funcionarios.Autorizados", &Controllers::Funcionarios::Autorizados::Registry,
       &TServiceFuncionariosAutorizados::Designs},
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

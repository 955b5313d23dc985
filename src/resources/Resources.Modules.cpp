/*
 * Builds the table of resource modules and finds one in it by a linear search on its name.
 */
#include "Resources.Modules.h"

#include <algorithm>

namespace vorn {

const std::vector<const TResource*>& ResourceModules() {
  // Filled on the first call and kept until the program ends, so the returned reference and the
  // module pointers stay valid.
  static const std::vector<const TResource*> modules{
      &ContasCorrentesResource(), &ContratosResource(),  &EmpenhosResource(),
      &FichasReceitasResource(),  &FornecedorResource(), &FuncionariosAutorizadosResource(),
      &PedidosResource(),         &WebParamsResource(),  &AbastecimentosResource(),
  };
  return modules;
}

const TResource* FindResourceModule(std::string_view AName) {
  const auto& modules = ResourceModules();
  const auto found = std::find_if(modules.begin(), modules.end(),
                                  [&](const TResource* AModule) { return AModule->Name == AName; });
  return found == modules.end() ? nullptr : *found;
}

}  // namespace vorn

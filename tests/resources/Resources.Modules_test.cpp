// The list of resource modules, checked without a database: every module registers its routes
// beside the others', and its designs make a service (names unique, each master one of the
// module's designs), so a slip in a new module fails here before any request.

#include "Http.Router.h"
#include "Resources.Modules.h"
#include "Services.Base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

TEST(ResourceModules, EveryModuleRegistersItsRoutesBesideTheOthers) {
  platform::TRouter router;
  router.SetPrefix("/api/vorn");
  std::set<std::string_view> names;
  for (const TResourceModule& module : ResourceModules()) {
    EXPECT_TRUE(names.insert(module.Name).second) << module.Name << " listed twice";
    EXPECT_NO_THROW(module.Registry(router)) << module.Name;
  }
  ASSERT_NE(FindResourceModule("Empenhos"), nullptr);
  EXPECT_EQ(FindResourceModule("Empenhos")->Name, "Empenhos");
  EXPECT_EQ(FindResourceModule("Nenhum"), nullptr);
}

// The route table registers the resources in this order; a module of another name is not placed.
TEST(ResourceModules, ListedInTheOrderOfTheRouteTable) {
  const std::string_view order[] = {"Contas.Corrente", "Contratos",  "Empenhos",
                                    "Fichas.Receitas", "Fornecedor", "Funcionarios.Autorizados",
                                    "Pedidos",         "Web.Params", "Abastecimentos"};
  std::vector<long> places;
  for (const TResourceModule& module : ResourceModules()) {
    const auto place = std::find(std::begin(order), std::end(order), module.Name);
    if (place != std::end(order)) places.push_back(place - std::begin(order));
  }
  EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
}

TEST(ResourceModules, DesignsAreNamedOnceAndMakeAService) {
  for (const TResourceModule& module : ResourceModules()) {
    std::set<std::string> designNames;
    for (const TQueryDesign* design : module.Designs())
      EXPECT_TRUE(designNames.insert(design->Name).second) << module.Name << "." << design->Name;
    // Each master a detail names is one of the module's designs.
    EXPECT_NO_THROW(TServiceBase(nullptr, module.Designs())) << module.Name;
  }
}

}  // namespace
}  // namespace vorn::test

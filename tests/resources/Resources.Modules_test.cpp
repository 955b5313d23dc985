// The list of resource modules, checked without a database: every module registers its routes
// beside the others', and its designs are named once and hold their masters, so a slip in a new
// module fails here before any request. A route table that does not fit its paths or designs
// fails at registration.

#include "Http.Router.h"
#include "Resources.Modules.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

TEST(ResourceModules, EveryModuleRegistersItsRoutesBesideTheOthers) {
  platform::TRouter router;
  router.SetPrefix("/api/vorn");
  std::set<std::string_view> names;
  for (const TResource* module : ResourceModules()) {
    EXPECT_TRUE(names.insert(module->Name).second) << module->Name << " listed twice";
    EXPECT_NO_THROW(RegisterResource(router, *module, TestSources())) << module->Name;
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
  for (const TResource* module : ResourceModules()) {
    const auto place = std::find(std::begin(order), std::end(order), module->Name);
    if (place != std::end(order)) places.push_back(place - std::begin(order));
  }
  EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
}

TEST(ResourceModules, DesignsAreNamedOnce) {
  for (const TResource* module : ResourceModules()) {
    std::set<std::string> designNames;
    for (const TQueryDesign* design : module->Designs)
      EXPECT_TRUE(designNames.insert(design->Name).second) << module->Name << "." << design->Name;
  }
}

const TQueryDesign kRows{"qryRows", {"select ID from ROWS where ID = :ID"}, {}};
const TQueryDesign kOther{"qryOther", {"select 1 from RDB$DATABASE"}, {}};
const TQueryDesign kOrphan{
    "qryOrphan", {"select 1 from RDB$DATABASE"}, {}, {"qryNone", "ID", "ID"}};

TEST(ResourceTable, ARouteThatDoesNotFitItsPathOrDesignsFailsAtRegistration) {
  const std::vector<TResource> cases{
      // A path parameter its path does not hold (":i" is no ":id"; ":idx" holds no ":id").
      {"Wrong",
       {&kRows},
       {{.Method = "GET", .Path = "/rows/:i", .Design = &kRows, .Params = {{"id", "ID"}}}}},
      {"Wrong",
       {&kRows},
       {{.Method = "GET", .Path = "/rows/:idx", .Design = &kRows, .Params = {{"id", "ID"}}}}},
      // A design of another resource; no design and no handler; a master that is nowhere.
      {"Wrong", {&kRows}, {{.Method = "GET", .Path = "/rows", .Design = &kOther}}},
      {"Wrong", {&kRows}, {{.Method = "GET", .Path = "/rows"}}},
      {"Wrong", {&kRows, &kOrphan}, {{.Method = "GET", .Path = "/rows", .Design = &kRows}}},
      // Only lists and objects are answered by a table entry alone.
      {"Wrong",
       {&kRows},
       {{.Method = "GET", .Path = "/rows", .Kind = TAnswerKind::Page, .Design = &kRows}}},
  };
  for (const TResource& resource : cases) {
    platform::TRouter router;
    EXPECT_THROW(RegisterResource(router, resource, TestSources()), std::logic_error)
        << resource.Routes.front().Path;
  }
  platform::TRouter router;
  router.SetPrefix("/api/vorn");
  const TResource fits{
      "Fits",
      {&kRows},
      {{.Method = "GET", .Path = "/rows/:id", .Design = &kRows, .Params = {{"id", "ID"}}}}};
  EXPECT_NO_THROW(RegisterResource(router, fits, TestSources()));
  ASSERT_EQ(router.Routes().size(), 1u);
  EXPECT_EQ(router.Routes().front().Pattern, "/api/vorn/rows/:id");
}

}  // namespace
}  // namespace vorn::test

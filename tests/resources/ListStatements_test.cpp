// The lists that take the generic parameters and have no WHERE clause of their own, as their
// services design them: the first condition opens the clause on a new last line, later ones are
// " and " lines, a sort adds "order by" lines; a sub-select in the select list does not count as a
// WHERE clause. Every placeholder written has its value.

#include "Db.SqlText.h"
#include "List.Plan.h"
#include "Resources.Modules.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

const TQueryDesign& Design(std::string_view AModule, std::string_view AName) {
  for (const TQueryDesign* design : FindResourceModule(AModule)->Designs)
    if (design->Name == AName) return *design;
  throw std::invalid_argument("no design " + std::string(AName));
}

struct TGolden {
  std::string_view Module;
  std::string_view Design;
  TQueryParams Params;
  std::vector<std::string> Lines;  // lines after the designed ones
  std::vector<std::string> Bound;  // parameter names, in order
};

TEST(ListStatements, ConditionsOpenAWhereClauseOnANewLastLineThenAddAndLines) {
  const TGolden cases[] = {
      {"Contratos",
       "qryContratos",
       {{"fields", "C.EMPRESA,eq,1"}},
       {"where  C.EMPRESA = :EMPRESA_0"},
       {"EMPRESA_0"}},
      {"Contratos",
       "qryContratos",
       {{"fields", "C.EMPRESA,eq,1;F.NOME,c,SILVA"}},
       {"where  C.EMPRESA = :EMPRESA_0", " and F.NOME  like :NOME_1"},
       {"EMPRESA_0", "NOME_1"}},
      {"Contratos",
       "qryContratos",
       {{"fields", "C.EMPRESA,eq,1;F.NOME,c,SILVA;C.VIGENI,ge,01/01/2024"},
        {"sort", "C.VIGENI,desc;C.CODIGO"}},
       {"where  C.EMPRESA = :EMPRESA_0", " and F.NOME  like :NOME_1", " and C.VIGENI >= :VIGENI_2",
        "order by C.VIGENI", " desc", ", C.CODIGO"},
       {"EMPRESA_0", "NOME_1", "VIGENI_2"}},
      {"Contratos", "qryContratos", {{"sort", "E.NOME"}}, {"order by E.NOME"}, {}},
      {"Contratos",
       "qryItens",
       {{"fields", "I.CONTRATO,eq,0012026"}},
       {"where  I.CONTRATO = :CONTRATO_0"},
       {"CONTRATO_0"}},
      {"Contratos",
       "qryItens",
       {{"fields", "I.CONTRATO,eq,0012026;I.QTD,gt,1;I.CADPRO,begin,001"}, {"sort", "I.ITEM"}},
       {"where  I.CONTRATO = :CONTRATO_0", " and I.QTD > :QTD_1", " and I.CADPRO  like :CADPRO_2",
        "order by I.ITEM"},
       {"CONTRATO_0", "QTD_1", "CADPRO_2"}},
      {"Pedidos",
       "qryPedidos",
       {{"fields", "P.CODIF,eq,100"}},
       {"where  P.CODIF = :CODIF_0"},
       {"CODIF_0"}},
      {"Pedidos",
       "qryPedidos",
       {{"fields", "P.CODIF,eq,100;CC.DESCR,begin,FRO"}},
       {"where  P.CODIF = :CODIF_0", " and CC.DESCR  like :DESCR_1"},
       {"CODIF_0", "DESCR_1"}},
      {"Pedidos",
       "qryPedidos",
       {{"fields", "P.CODIF,eq,100;CC.DESCR,begin,FRO;F.NOME,nnull"}, {"sort", "P.DATPED,desc"}},
       {"where  P.CODIF = :CODIF_0", " and CC.DESCR  like :DESCR_1", " and F.NOME is not null ",
        "order by P.DATPED", " desc"},
       {"CODIF_0", "DESCR_1"}},
  };
  for (const auto& c : cases) {
    const TQueryDesign& design = Design(c.Module, c.Design);
    SCOPED_TRACE(std::string(c.Module) + "." + design.Name);
    TPlanLookups lookups;
    const TListPlan plan = PlanList({design.Lines, design.Fields, design.Slots},
                                    ParseListRequest(c.Params, false), lookups);
    std::string text;
    for (const auto& line : design.Lines) text += (text.empty() ? "" : "\n") + line;
    for (const auto& line : c.Lines) text += "\n" + line;
    EXPECT_EQ(plan.Statement.Text, text);
    // The parameters the text names, in order, each bound.
    std::vector<std::string> bound;
    for (const auto& marker : platform::FindSqlMarkers(plan.Statement.Text, ':')) {
      bound.push_back(marker.Name);
      EXPECT_TRUE(std::any_of(plan.Statement.Bindings.begin(), plan.Statement.Bindings.end(),
                              [&](const platform::TBinding& ABinding) {
                                return platform::SameText(ABinding.Name, marker.Name);
                              }))
          << marker.Name;
    }
    EXPECT_EQ(bound, c.Bound);
  }
}

}  // namespace
}  // namespace vorn::test

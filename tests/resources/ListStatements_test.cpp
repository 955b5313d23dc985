// The lists that take the generic parameters and have no WHERE clause of their own, as their
// services design them: the first condition opens the clause on a new last line, later ones are
// " and " lines, a sort adds "order by" lines; a sub-select in the select list does not count as a
// WHERE clause. Every placeholder written has its value.

#include "Db.Query.h"
#include "Request.Params.h"
#include "Resources.Modules.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

const TQueryDesign& Design(std::string_view AModule, std::string_view AName) {
  for (const TQueryDesign* design : FindResourceModule(AModule)->Designs())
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
       {"where  C.EMPRESA = :_0_EMPRESA"},
       {"_0_EMPRESA"}},
      {"Contratos",
       "qryContratos",
       {{"fields", "C.EMPRESA,eq,1;F.NOME,c,SILVA"}},
       {"where  C.EMPRESA = :_0_EMPRESA", " and F.NOME  like :_1_NOME"},
       {"_0_EMPRESA", "_1_NOME"}},
      {"Contratos",
       "qryContratos",
       {{"fields", "C.EMPRESA,eq,1;F.NOME,c,SILVA;C.VIGENI,ge,01/01/2024"},
        {"sort", "C.VIGENI,desc;C.CODIGO"}},
       {"where  C.EMPRESA = :_0_EMPRESA", " and F.NOME  like :_1_NOME",
        " and C.VIGENI >= :_2_VIGENI", "order by C.VIGENI", " desc", ", C.CODIGO"},
       {"_0_EMPRESA", "_1_NOME", "_2_VIGENI"}},
      {"Contratos", "qryContratos", {{"sort", "E.NOME"}}, {"order by E.NOME"}, {}},
      {"Contratos",
       "qryItens",
       {{"fields", "I.CONTRATO,eq,0012026"}},
       {"where  I.CONTRATO = :_0_CONTRATO"},
       {"_0_CONTRATO"}},
      {"Contratos",
       "qryItens",
       {{"fields", "I.CONTRATO,eq,0012026;I.QTD,gt,1;I.CADPRO,begin,001"}, {"sort", "I.ITEM"}},
       {"where  I.CONTRATO = :_0_CONTRATO", " and I.QTD > :_1_QTD",
        " and I.CADPRO  like :_2_CADPRO", "order by I.ITEM"},
       {"_0_CONTRATO", "_1_QTD", "_2_CADPRO"}},
      {"Pedidos",
       "qryPedidos",
       {{"fields", "P.CODIF,eq,100"}},
       {"where  P.CODIF = :_0_CODIF"},
       {"_0_CODIF"}},
      {"Pedidos",
       "qryPedidos",
       {{"fields", "P.CODIF,eq,100;CC.DESCR,begin,FRO"}},
       {"where  P.CODIF = :_0_CODIF", " and CC.DESCR  like :_1_DESCR"},
       {"_0_CODIF", "_1_DESCR"}},
      {"Pedidos",
       "qryPedidos",
       {{"fields", "P.CODIF,eq,100;CC.DESCR,begin,FRO;F.NOME,nnull"}, {"sort", "P.DATPED,desc"}},
       {"where  P.CODIF = :_0_CODIF", " and CC.DESCR  like :_1_DESCR", " and F.NOME is not null ",
        "order by P.DATPED", " desc"},
       {"_0_CODIF", "_1_DESCR"}},
  };
  for (const auto& c : cases) {
    const TQueryDesign& design = Design(c.Module, c.Design);
    SCOPED_TRACE(std::string(c.Module) + "." + design.Name);
    platform::TQuery query;
    design.ApplyTo(query);
    TParamsHandler::New()->QueryParams(c.Params).Query(&query).HandlerParams();
    const auto& lines = query.Lines();
    ASSERT_GE(lines.size(), design.Lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + design.Lines.size()),
              design.Lines);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + design.Lines.size(), lines.end()), c.Lines);
    std::vector<std::string> bound;
    for (const auto& param : query.Params()) {
      bound.push_back(param.Name);
      EXPECT_TRUE(param.Assigned) << param.Name;
    }
    EXPECT_EQ(bound, c.Bound);
  }
}

}  // namespace
}  // namespace vorn::test

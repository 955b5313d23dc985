// The contract routes on a real accounting database: the list with its computed amounts and term,
// the items, the generic parameters they take and the errors they answer.

#include "ListAnswers.h"
#include "ResourceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::test {
namespace {

// One set of rows serves the whole suite, and the expected values in the tests are worked out from
// it, so a new or changed row has to be followed through the lists, the sort orders and the
// amounts below. Contract 1 is the fully filled one behind the row test; the others carry just
// what their case needs. The stored balances of contract 1 agree with its other columns: 1000.5 -
// 300.30 = 700.2 still to commit and 300.30 - 75.55 = 224.75 still to liquidate.
struct TContratosBed {
  static constexpr const char* kModule = "Contratos";
  // The requests name this year as exercicio. It does not filter on the ANO column: contract 3 has
  // ANO 2041 and is still expected in the lists asked for 2042.
  static constexpr int kYear = 2042;
  // Contract 1 without amendments; 2 with amendments, one of them without a date; 3 whose
  // amendments have no dates; 4 of a supplier and 5 of an entity that have no row.
  static constexpr const char* kRows = R"(
insert into TABEMPRESA (EMPRESA, NOME) values (1, 'PREFEITURA MUNICIPAL');
insert into TABEMPRESA (EMPRESA, NOME) values (2, 'FUNDO DE SAÚDE');
insert into DESFOR (CODIF, NOME, NOM_FANT) values (100, 'PAPELARIA CENTRAL LTDA', 'PAPELARIA');
insert into DESFOR (CODIF, NOME) values (200, 'MARIA DA SILVA');
insert into CONTRATOS (CODIGO, ANO, EMPRESA, CODIF, DTASSI, FLEGAL, MODALI, NPROLI, OBJETO, OBJETO_COMPLETO, VALCON, EMPENHADOANT, EMPENHADO, LIQUIDADOANT, LIQUIDADO, ADITADO, SALDOEMPENHAR, SALDOLIQUIDAR, VIGENI, VIGENF)
  values ('0000001', 2042, 1, 100, '2042-01-10', '8.666/93', 'PREGÃO', '12/2041', 'PAPEL', 'Aquisição de papel A4', 1000.5, 100.10, 200.20, 50, 25.55, 0, 700.2, 224.75, '2042-01-15', '2042-12-31');
insert into CONTRATOS (CODIGO, ANO, EMPRESA, CODIF, VALCON, EMPENHADOANT, EMPENHADO, LIQUIDADOANT, LIQUIDADO, VIGENI, VIGENF)
  values ('0000002', 2042, 1, 200, 500, 0, 100, 0, 0, '2042-03-01', '2042-12-31');
insert into CONTRATOS (CODIGO, ANO, EMPRESA, CODIF, VALCON, EMPENHADOANT, EMPENHADO, LIQUIDADOANT, LIQUIDADO, VIGENI, VIGENF)
  values ('0000003', 2041, 2, 100, 300, 0, 0, 0, 0, '2041-06-01', '2042-11-30');
insert into CONTRATOS (CODIGO, ANO, EMPRESA, CODIF, VIGENI, VIGENF) values ('0000004', 2042, 1, 999, '2042-02-01', '2042-12-31');
insert into CONTRATOS (CODIGO, ANO, EMPRESA, CODIF, VIGENI, VIGENF) values ('0000005', 2042, 9, 100, '2042-02-01', '2042-12-31');
insert into CONTRATOSADITAMENTO (CONTRATO, DATAENCERRAMENTO) values ('0000002', '2043-03-31');
insert into CONTRATOSADITAMENTO (CONTRATO, DATAENCERRAMENTO) values ('0000002', '2043-06-30');
insert into CONTRATOSADITAMENTO (CONTRATO, DATAENCERRAMENTO) values ('0000002', null);
insert into CONTRATOSADITAMENTO (CONTRATO, DATAENCERRAMENTO) values ('0000003', null);
insert into CONTRATOSADITAMENTO (CONTRATO, DATAENCERRAMENTO) values ('0000003', null);
insert into CONTRATOSITEMLICIT (CONTRATO, ITEM, CADPRO, DESCR, UND, QTD, VLUNIT, VLTOTAL) values ('0000001', 1, '001.001', 'PAPEL A4', 'CX', 10, 25.5, 255);
insert into CONTRATOSITEMLICIT (CONTRATO, ITEM, CADPRO, DESCR, UND, QTD, VLUNIT, VLTOTAL) values ('0000001', 2, '001.002', 'CANETA', 'UN', 2.5, 1, 2.5);
insert into CONTRATOSITEMLICIT (CONTRATO, ITEM, CADPRO, DESCR, UND, QTD, VLUNIT, VLTOTAL) values ('0000002', 1, '002.001', 'LIMPEZA', 'UN', 1, 100, 100);
insert into CONTRATOSITEMLICIT (CONTRATO, ITEM, CADPRO, DESCR, UND, QTD, VLUNIT, VLTOTAL) values ('0000004', 1, '003.001', 'ÓLEO', 'LT', 4, 20, 80);
)";
};

// Command 31 narrows the contracts to one supplier.
class ContratosRoutes : public ResourceTest<TContratosBed> {
 protected:
  // Hides the base version of the same name, so it has to call that one itself, and first, since
  // the dictionary rows go into the bed it sets up.
  static void SetUpTestSuite() {
    ResourceTest::SetUpTestSuite();
    // Without a fixture there is no bed to write to, so the dictionary step is left out.
    if (!Fixture) return;
    // The three rows form a chain: filter 31 points to attribute 1 (CODIF), which points to table
    // 1 (CONTRATOS). The filter's SQL holds a column and a "?" but no operator, so the operator
    // comes from the request: commands=31,eq,100 keeps the contracts whose C.CODIF equals 100.
    Bed().ExecDictionary(R"(
insert into DOC_DICIONARIO_TABELA (ID_TBL, NOME_TBL) values (1, 'CONTRATOS');
insert into DOC_DICIONARIO_ATRIBUTO (ID_ATR, ID_TBL_ATR, NOME_ATR) values (1, 1, 'CODIF');
insert into DOC_FILTRO_ATRIBUTO (ID_FAT, ID_ATR_FAT, DESCRICAO_FAT, SQL_FAT) values (31, 1, 'Fornecedor', 'C.CODIF ?');
)");
  }
};

TEST_F(ContratosRoutes, ContractRowCarriesItsAmountsAndTermInTheDesignedOrder) {
  // The code is text with leading zeros, and the filter gives it in that form.
  const auto answer = Get("/api/vorn/contratos?exercicio=2042&fields=C.CODIGO,eq,0000001");
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  // Stops the test here unless exactly one row came back, as the checks below read row 0.
  ASSERT_EQ(answer.Json.as_array().size(), 1u);
  const auto& row = answer.Json.at(0);
  // Comparing vectors checks the order as well as the names, so moving, renaming or adding a
  // member in the answer breaks this test.
  EXPECT_EQ(MemberNames(row), (std::vector<std::string>{"codigo",
                                                        "ano",
                                                        "empresa",
                                                        "nome",
                                                        "codigofornecedor",
                                                        "razaosocial",
                                                        "fantasia",
                                                        "dataassinatura",
                                                        "fundamentolegal",
                                                        "modalidade",
                                                        "processo",
                                                        "descricao",
                                                        "descricaocompleta",
                                                        "valorcontrato",
                                                        "valorempenhado",
                                                        "valorliquidado",
                                                        "valoraditado",
                                                        "valorsaldoaempenhar",
                                                        "valorsaldoaliquidar",
                                                        "vigenciainicial",
                                                        "vigenciafinal"}));
  EXPECT_EQ(row.at("ano").as_int64(), 2042);
  // The entity's name comes from TABEMPRESA and the supplier's names from DESFOR, so this row also
  // shows that both joins pick the right record.
  EXPECT_EQ(row.at("nome").as_string(), "PREFEITURA MUNICIPAL");
  EXPECT_EQ(row.at("codigofornecedor").as_int64(), 100);
  EXPECT_EQ(row.at("razaosocial").as_string(), "PAPELARIA CENTRAL LTDA");
  EXPECT_EQ(row.at("fantasia").as_string(), "PAPELARIA");
  EXPECT_EQ(row.at("dataassinatura").as_string(), "2042-01-10");
  // The accented text has to come through the database's character set and the JSON unchanged.
  EXPECT_EQ(row.at("modalidade").as_string(), "PREGÃO");
  EXPECT_EQ(row.at("descricaocompleta").as_string(), "Aquisição de papel A4");
  EXPECT_DOUBLE_EQ(row.at("valorcontrato").to_number<double>(), 1000.5);
  // The sum of the earlier and the current commitments: EMPENHADOANT 100.10 + EMPENHADO 200.20.
  // The comparison allows for the tiny rounding difference of binary fractions.
  EXPECT_DOUBLE_EQ(row.at("valorempenhado").to_number<double>(), 300.30);
  // The same sum for liquidations: LIQUIDADOANT 50 + LIQUIDADO 25.55.
  EXPECT_DOUBLE_EQ(row.at("valorliquidado").to_number<double>(), 75.55);
  EXPECT_DOUBLE_EQ(row.at("valorsaldoaliquidar").to_number<double>(), 224.75);
  EXPECT_EQ(row.at("vigenciainicial").as_string(), "2042-01-15");
  // Contract 1 has no amendment, so its own VIGENF is the final date.
  EXPECT_EQ(row.at("vigenciafinal").as_string(), "2042-12-31");
}

// Each case adds its text to the base address and gives the expected codes; the sorted cases also
// set a last flag. Conditions joined by ";" must hold together: entity 1 and supplier 200 leave
// contract 2 alone. Supplier 100 by command gives 1 and 3 but not 5, whose entity is missing. The
// value with quotes is taken as plain text and matches no name. Sorting by VIGENI downwards gives
// March 2042, January 2042, June 2041; sorting by supplier name puts MARIA before PAPELARIA.
TEST_F(ContratosRoutes, ContractListTakesFiltersCommandsAndSortButNoPaging) {
  // Entity 9 and supplier 999 have no row: their contracts are not listed.
  ExpectLists(*Fixture, "/api/vorn/contratos?exercicio=2042", "codigo",
              {
                  {"", {"0000001", "0000002", "0000003"}},
                  {"&limit=1&offset=1", {"0000001", "0000002", "0000003"}},
                  {"&ignore-pagination=N&limit=1", {"0000001", "0000002", "0000003"}},
                  {"&fields=C.EMPRESA,eq,1", {"0000001", "0000002"}},
                  {"&fields=C.EMPRESA,eq,1;C.CODIF,eq,200", {"0000002"}},
                  {"&fields=C.EMPRESA,eq,1;F.NOME,c,PAPEL;C.ANO,eq,2042", {"0000001"}},
                  {"&fields=E.NOME,begin,FUNDO", {"0000003"}},
                  {"&fields=F.NOME,eq,X'%20or%20'1'='1", {}},
                  {"&commands=31,eq,100", {"0000001", "0000003"}},
                  {"&commands=31,eq,100&fields=C.EMPRESA,eq,2", {"0000003"}},
                  {"&sort=C.VIGENI,desc", {"0000002", "0000001", "0000003"}, true},
                  {"&fields=C.EMPRESA,eq,1&sort=F.NOME", {"0000002", "0000001"}, true},
              });
}

TEST_F(ContratosRoutes, TermIsTheLatestAmendmentDateElseTheContractsOwn) {
  // The sort ties each position to a contract, as the check below compares final dates without
  // their codes.
  const auto answer = Get("/api/vorn/contratos?exercicio=2042&sort=C.CODIGO");
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  // Contract 1 has no amendments and keeps its VIGENF. Contract 2 has 2043-03-31, 2043-06-30 and a
  // null, and the later date wins over the null. Contract 3 has only nulls, so it falls back to
  // its own 2042-11-30.
  EXPECT_EQ(InOrder(answer.Json, "vigenciafinal"),
            (std::vector<std::string>{"2042-12-31", "2043-06-30", "2042-11-30"}));
}

// Product 003.001 belongs to contract 4, which the contract list leaves out because its supplier
// has no row. The quantity filter compares numbers: of the items of contract 1, 10 is above 3 and
// 2.5 is not.
TEST_F(ContratosRoutes, ItemsOfEveryContractNarrowedOnlyByTheGenericParameters) {
  // Items are listed whether or not their contract is.
  ExpectLists(*Fixture, "/api/vorn/contratos/itens?exercicio=2042", "codigoproduto",
              {
                  {"", {"001.001", "001.002", "002.001", "003.001"}},
                  {"&limit=2&offset=1", {"001.001", "001.002", "002.001", "003.001"}},
                  {"&fields=I.CONTRATO,eq,0000001", {"001.001", "001.002"}},
                  {"&fields=I.CONTRATO,eq,0000001;I.QTD,gt,3", {"001.001"}},
                  {"&fields=I.CONTRATO,eq,0000009", {}},
              });
  // The totals run 255, 100, 80, 2.5. Sorted downwards as text, 80 would come first, so the checks
  // on the first and last rows also show that the order is numeric.
  const auto sorted = Get("/api/vorn/contratos/itens?exercicio=2042&sort=I.VLTOTAL,desc");
  ASSERT_EQ(sorted.Status, 200) << sorted.Body;
  const auto& first = sorted.Json.at(0);
  // An item row does not name its contract, so a caller who needs one contract's items has to
  // filter on I.CONTRATO.
  EXPECT_EQ(MemberNames(first),
            (std::vector<std::string>{"item", "codigoproduto", "descricaoproduto", "unidademedida",
                                      "qtd", "valorunitario", "valortotal"}));
  EXPECT_EQ(first.at("codigoproduto").as_string(), "001.001");
  EXPECT_EQ(first.at("descricaoproduto").as_string(), "PAPEL A4");
  EXPECT_DOUBLE_EQ(first.at("valorunitario").to_number<double>(), 25.5);
  EXPECT_EQ(sorted.Json.at(3).at("descricaoproduto").as_string(), "CANETA");
}

TEST_F(ContratosRoutes, ErrorsAnswerWithTheirMessages) {
  // Both routes have to answer the shared connection errors in the same way.
  for (const std::string path : {"/api/vorn/contratos", "/api/vorn/contratos/itens"})
    Fixture->ExpectErrors(ConnectionErrorCases(path));
  // The status tells the two kinds of refusal apart. A well-formed reference that the statement
  // cannot resolve, such as C.CODIGO in the items query, fails in the database with 500. A
  // reference holding spaces, ";" or parentheses is no column name and is turned away with 400.
  ExpectErrorParts(
      *Fixture,
      {
          // The database refuses a column the query lacks.
          {"/api/vorn/contratos?exercicio=2042&fields=C.NAOEXISTE,eq,1", 500, "NAOEXISTE"},
          {"/api/vorn/contratos/itens?exercicio=2042&fields=C.CODIGO,eq,1", 500, "C.CODIGO"},
          {"/api/vorn/contratos?exercicio=2042&sort=X.ANO", 500, "X.ANO"},
          // References the query layer refuses before they reach the statement.
          {"/api/vorn/contratos?exercicio=2042&fields=C.CODIF%20or%201=1,eq,1", 400, ""},
          {"/api/vorn/contratos?exercicio=2042&sort=C.ANO;drop%20table%20CONTRATOS", 400, ""},
          {"/api/vorn/contratos/itens?exercicio=2042&sort=(select%201%20from%20rdb$database)", 400,
           ""},
      });
  // After the refused requests, the one that tried to drop CONTRATOS among them, the list still
  // answers.
  EXPECT_EQ(Get("/api/vorn/contratos?exercicio=2042").Status, 200);
}

}  // namespace
}  // namespace vorn::test

// The purchase-order routes on a real accounting database: the list with its delivery flag, the
// items of one order by its 64-bit key, and the errors they answer.

#include "ListAnswers.h"
#include "ResourceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::test {
namespace {

// The requests spell the year out as exercicio=2043, so a change of kYear has to be made in each
// URL as well. Suppliers 100 and 200 and cost centres 5 and 6 have rows, while order 3 points at
// 999 and 77, which have none.
struct TPedidosBed {
  static constexpr const char* kModule = "Pedidos";
  static constexpr int kYear = 2043;
  // Order 1 delivered, 2 not, 3 with no flag, a supplier and a cost centre without rows; order
  // 4000000000 has a key beyond 32 bits. Order 2 has no items; item 2 of order 1 has a product
  // without a row.
  static constexpr const char* kRows = R"(
insert into DESFOR (CODIF, NOME) values (100, 'PAPELARIA CENTRAL LTDA');
insert into DESFOR (CODIF, NOME) values (200, 'MARIA DA SILVA');
insert into CENTROCUSTO (CODCCUSTO, DESCR) values (5, 'FROTA');
insert into CENTROCUSTO (CODCCUSTO, DESCR) values (6, 'ALMOXARIFADO');
insert into CADEST (CADPRO, DISC1, UNID1) values ('001.001', 'PAPEL A4', 'CX');
insert into CADPED (ID_CADPED, NUMPED, CODIF, CONTRATO, PROCLIC, OBS, DATPED, CODCCUSTO, INTERE, CONDPGTO, PROZOENTREGA, DATPREVPAG, ENTROU)
  values (1, '00012043', 100, '0000001', '12/2042', 'Entrega no almoxarifado, às 8h', '2043-02-02 10:30:15.250', 5, 'JOÃO', '30 DIAS', '10 DIAS', '2043-03-01', 'S');
insert into CADPED (ID_CADPED, NUMPED, CODIF, DATPED, CODCCUSTO, ENTROU) values (2, '00022043', 200, '2043-02-03', 6, 'N');
insert into CADPED (ID_CADPED, NUMPED, CODIF, DATPED, CODCCUSTO, ENTROU) values (3, '00032043', 999, '2043-02-04', 77, null);
insert into CADPED (ID_CADPED, NUMPED, CODIF, DATPED, CODCCUSTO, ENTROU) values (4000000000, '00042043', 100, '2043-02-01', 5, 'S');
insert into ICADPED (ID_CADPED, ITEM, CADPRO, QTD, PRCUNT, PRCTOT, QTDENT, PRCTOTENT, QTDANU, PRCTOTANU) values (1, 1, '001.001', 10, 25.5, 255, 4, 102, 1, 25.5);
insert into ICADPED (ID_CADPED, ITEM, CADPRO, QTD, PRCUNT, PRCTOT, QTDENT, PRCTOTENT, QTDANU, PRCTOTANU) values (1, 2, '999.999', 1, 3, 3, 0, 0, 0, 0);
insert into ICADPED (ID_CADPED, ITEM, CADPRO, QTD, PRCUNT, PRCTOT) values (4000000000, 1, '001.001', 2, 25.5, 51);
)";
};

class PedidosRoutes : public ResourceTest<TPedidosBed> {};

// The rows are read by position below, which works because the request sorts by key: index 0 is
// order 1, index 2 is order 3, and index 3 is order 4000000000.
TEST_F(PedidosRoutes, OrderRowInTheDesignedOrderWithTheDeliveryFlag) {
  const auto answer = Get("/api/vorn/pedidos?exercicio=2043&sort=P.ID_CADPED");
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  // Stops the test here if a row is missing, since the checks below read indexes up to 3.
  ASSERT_EQ(answer.Json.as_array().size(), 4u);
  const auto& row = answer.Json.at(0);
  // The vectors are compared element by element, so a member that is added, dropped or moved fails
  // the test.
  EXPECT_EQ(MemberNames(row),
            (std::vector<std::string>{
                "id_cadped", "numeropedido", "contrato", "processo", "descricao", "datapedido",
                "codigocentrocusto", "descricaocentrocusto", "interessadoresposavel",
                "condicaopagamento", "prazoentrega", "previsaopagamento", "pedidoentregue"}));
  EXPECT_DOUBLE_EQ(row.at("id_cadped").to_number<double>(), 1);
  EXPECT_EQ(row.at("descricao").as_string(), "Entrega no almoxarifado, às 8h");
  // The stored 10:30:15.250 keeps its clock digits and milliseconds and gains a "Z"; no zone shift
  // is applied.
  EXPECT_EQ(row.at("datapedido").as_string(), "2043-02-02T10:30:15.250Z");
  // as_int64 also checks the JSON kind: the code must arrive as an integer, where to_number above
  // takes any numeric kind.
  EXPECT_EQ(row.at("codigocentrocusto").as_int64(), 5);
  EXPECT_EQ(row.at("descricaocentrocusto").as_string(), "FROTA");
  EXPECT_EQ(row.at("interessadoresposavel").as_string(), "JOÃO");
  // A value stored without a time of day is answered as a bare date, unlike datapedido.
  EXPECT_EQ(row.at("previsaopagamento").as_string(), "2043-03-01");
  // 'S' gives "Sim"; 'N' and no flag give "Não". A cost centre without a row gives nulls.
  EXPECT_EQ(InOrder(answer.Json, "pedidoentregue"),
            (std::vector<std::string>{"Sim", "Não", "Não", "Sim"}));
  // Cost centre 77 has no row, yet order 3 is still listed: the missing match empties the member
  // and does not drop the order.
  EXPECT_TRUE(answer.Json.at(2).at("descricaocentrocusto").is_null());
  EXPECT_TRUE(answer.Json.at(2).at("descricao").is_null());
  // 4000000000 is above 2147483647, the largest signed 32-bit integer, so a narrower key would
  // come back changed. A double holds this number exactly.
  EXPECT_DOUBLE_EQ(answer.Json.at(3).at("id_cadped").to_number<double>(), 4000000000.0);
}

// All four orders come back with limit=1&offset=2, so paging is ignored while filters are applied.
// Conditions joined by ";" must hold together: FROTA leaves orders 1 and 4000000000, and the date
// bound then drops the latter, dated 2043-02-01. The filter on a null ENTROU finds order 3 alone,
// although order 2 also shows "Não". The value holding quotes is compared as one text, so it
// equals no supplier's name.
TEST_F(PedidosRoutes, OrderListTakesFiltersAndSortButNoPaging) {
  ExpectLists(*Fixture, "/api/vorn/pedidos?exercicio=2043", "numeropedido",
              {
                  {"", {"00012043", "00022043", "00032043", "00042043"}},
                  {"&limit=1&offset=2", {"00012043", "00022043", "00032043", "00042043"}},
                  {"&fields=P.CODIF,eq,100", {"00012043", "00042043"}},
                  {"&fields=F.NOME,c,MARIA", {"00022043"}},
                  {"&fields=CC.DESCR,eq,FROTA;P.DATPED,ge,02/02/2043", {"00012043"}},
                  {"&fields=P.ENTROU,null", {"00032043"}},
                  {"&fields=F.NOME,eq,X')%20or%20('1'='1", {}},
                  {"&sort=P.DATPED,desc", {"00032043", "00022043", "00012043", "00042043"}, true},
              });
}

// The key is read as a signed 64-bit number, so "+1" means 1, and 4000000000 finds its item. A
// well-formed number that matches no order, -1 included, answers an empty list and not an error.
// Order 1 gives both items despite limit=1.
TEST_F(PedidosRoutes, ItemsOfOneOrderByItsKey) {
  ExpectLists(*Fixture, "/api/vorn/pedidos/", "codigoproduto",
              {
                  {"1/itens?exercicio=2043&limit=1", {"001.001", "999.999"}},
                  {"+1/itens?exercicio=2043", {"001.001", "999.999"}},
                  {"4000000000/itens?exercicio=2043", {"001.001"}},
                  // An order without items, and numbers that are no order.
                  {"2/itens?exercicio=2043", {}},
                  {"999/itens?exercicio=2043", {}},
                  {"5000000000/itens?exercicio=2043", {}},
                  {"-1/itens?exercicio=2043", {}},
              });
  const auto answer = Get("/api/vorn/pedidos/1/itens?exercicio=2043");
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  // Rows are told apart by their item number, so these checks do not depend on the order of the
  // list. The first case above has already checked that both items are there.
  for (const auto& row : answer.Json.as_array()) {
    EXPECT_EQ(
        MemberNames(row),
        (std::vector<std::string>{"item", "codigoproduto", "descricaoproduto", "unidademedida",
                                  "qtd", "valorunitario", "valortotal", "quantidadeentregue",
                                  "valortotalentregue", "quantidadeanulada", "valortotalanulado"}));
    if (row.at("item").as_int64() == 1) {
      EXPECT_EQ(row.at("descricaoproduto").as_string(), "PAPEL A4");
      EXPECT_EQ(row.at("unidademedida").as_string(), "CX");
      // This is the stored total of the delivered part, 4 units at 25.5, and not the item's full
      // total of 255.
      EXPECT_DOUBLE_EQ(row.at("valortotalentregue").to_number<double>(), 102);
      EXPECT_DOUBLE_EQ(row.at("valortotalanulado").to_number<double>(), 25.5);
    } else {
      // A product without a row: no description, no unit.
      EXPECT_TRUE(row.at("descricaoproduto").is_null());
      EXPECT_TRUE(row.at("unidademedida").is_null());
    }
  }
}

// Covers three stages at which a request can fail: reaching the year's database, reading the key
// from the path, and using the filter or sort names.
TEST_F(PedidosRoutes, ErrorsAnswerWithTheirMessages) {
  for (const std::string path : {"/api/vorn/pedidos", "/api/vorn/pedidos/1/itens"})
    Fixture->ExpectErrors(ConnectionErrorCases(path));
  // Builds the expected message around the key as it was sent: "1.5" gives "'1.5' is not a valid
  // integer value for Int64 type".
  auto conversion = [](const std::string& AId) {
    return "'" + AId + "' is not a valid integer value for Int64 type";
  };
  // "1e3" is refused although it denotes 1000, since only plain integers are read. The 20-digit
  // key is beyond the 64-bit maximum of 9223372036854775807, while 5000000000 in the test above
  // fits and just finds nothing.
  Fixture->ExpectErrors({
      {"/api/vorn/pedidos/abc/itens?exercicio=2043", 500, conversion("abc")},
      {"/api/vorn/pedidos/1.5/itens?exercicio=2043", 500, conversion("1.5")},
      {"/api/vorn/pedidos/1e3/itens?exercicio=2043", 500, conversion("1e3")},
      {"/api/vorn/pedidos/99999999999999999999/itens?exercicio=2043", 500,
       conversion("99999999999999999999")},
      // The number is read before the database is: a bad one wins over a missing year.
      {"/api/vorn/pedidos/abc/itens", 500, conversion("abc")},
  });
  // A name in valid form that the query does not know answers 500 with that name in the message.
  // Text that is not in the form of a name, such as a sort holding "desc, 1", answers 400, and no
  // message text is expected for it.
  ExpectErrorParts(
      *Fixture, {
                    {"/api/vorn/pedidos?exercicio=2043&fields=P.NAOEXISTE,eq,1", 500, "NAOEXISTE"},
                    {"/api/vorn/pedidos?exercicio=2043&sort=I.ITEM", 500, "I.ITEM"},
                    {"/api/vorn/pedidos?exercicio=2043&fields=P.CODIF;1,eq,1", 400, ""},
                    {"/api/vorn/pedidos?exercicio=2043&sort=P.DATPED%20desc,%201", 400, ""},
                });
  // After all the failures above the list still answers, so a failed request leaves nothing behind
  // that blocks the next one.
  EXPECT_EQ(Get("/api/vorn/pedidos?exercicio=2043").Status, 200);
}

}  // namespace
}  // namespace vorn::test

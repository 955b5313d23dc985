// The commitment routes end to end on a real accounting database: through the router with the
// answer-shaping middlewares, and once through the whole service stack over loopback HTTP.

#include "AuthStandIn.h"
#include "Host.h"
#include "Http.Server.h"
#include "LoopbackClient.h"
#include "ResourceFixture.h"
#include "TestSources.h"
#include "TestTokens.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace vorn::test {
namespace {

// These rows feed both the list and the detail tests, and the sign of an amount matters: negative
// values annul. Commitments 2, 3 and 5 point to commitment 1 through PKEMPA, so their amounts
// count in its totals, and so does the liquidation entered on 5. Key 4 is not used. A new row
// changes the expected keys, the sums or the final row count.
struct TEmpenhosBed {
  static constexpr const char* kModule = "Empenhos";
  // The same year that the requests pass as exercicio and that the row count reads from.
  static constexpr int kYear = 2041;
  // One budgetary commitment (1) with an annulment (2), a reinforcement (3) and a 'DA' commitment
  // (5) linked to it; an extra-budgetary one (6); a carried-over one (7); one of supplier 200
  // without liquidations, payments or instalments (8).
  static constexpr const char* kRows = R"(
insert into DESFOR (CODIF, INSMF, NOME) values (100, '12.345.678/0001-90', 'PAPELARIA CENTRAL');
insert into DESFOR (CODIF, INSMF, NOME) values (200, '123.456.789-01', 'MARIA DA SILVA');
insert into DESDIS (FICHA, EXTRA, BALCO) values (10, 'N', '622110');
insert into DESDIS (FICHA, EXTRA, BALCO) values (20, 'S', '218810');
insert into DESDIS (FICHA, EXTRA, BALCO) values (30, 'S', '321100');
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, TPEM, CODIF, FICHA) values (1, 11, '2041-02-01 10:00:00', 1000, 'OR', 100, 10);
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, PKEMPA, TPEM, CODIF, FICHA) values (2, 12, '2041-02-02', -100, 1, 'AN', 100, 10);
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, PKEMPA, REFORCO, TPEM, CODIF, FICHA) values (3, 13, '2041-02-03', 200, 1, 'S', 'OR', 100, 10);
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, PKEMPA, TPEM, CODIF, FICHA) values (5, 15, '2041-02-05', -30, 1, 'DA', 100, 10);
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, TPEM, CODIF, FICHA) values (6, 16, '2041-02-06', 50, 'OR', 100, 20);
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, TPEM, TPEM_RESTO, CODIF, FICHA) values (7, 17, '2041-02-07', 70, 'OR', 'RP', 100, 30);
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, TPEM, CODIF, FICHA) values (8, 18, '2041-02-08', 80, 'OR', 200, 10);
insert into VIEWLIQ (PKEMP, NUMSUB, DATAE, VADEM, VENCI, CODIF_RESPATESTO) values (1, 1, '2041-03-01', 600, '2041-04-01', 200);
insert into VIEWLIQ (PKEMP, NUMSUB, DATAE, VADEM) values (1, 2, '2041-03-02', -50);
insert into VIEWLIQ (PKEMP, NUMSUB, DATAE, VADEM) values (5, 1, '2041-03-03', -40);
insert into RATEIO_PAGAMENTO (PKEMP, NUMSUB, VALOR) values (1, 1, 400);
insert into RATEIO_PAGAMENTO (PKEMP, NUMSUB, VALOR) values (1, 1, -20);
insert into RATEIO_PAGAMENTO (PKEMP, NUMSUB, VALOR) values (2, 1, -10);
insert into DESSUB (PKEMP, NUMSUB, NUMLIQ, DATAE, VENCI, VADEM, DESCO, VAPAG) values (1, 1, 1, '2041-03-01', '2041-04-01', 400, 0, 400);
insert into DESSUB (PKEMP, NUMSUB, NUMLIQ, DATAE, VENCI, VADEM, DESCO, VAPAG) values (1, 2, 1, '2041-03-01', '2041-05-01', 200, 15, null);
insert into DESSUB (PKEMP, NUMSUB, NUMLIQ, DATAE, VENCI, VADEM, DESCO, VAPAG) values (1, 3, 1, '2041-03-01', '2041-05-01', 0, 0, 0);
insert into ORDPAG (ORDPG, ORDPGSEQ) values (900, 1);
insert into SUBORD (ORDPG, PKEMP, NUMSUB) values (900, 1, 1);
insert into VIEWVAPAG (PKEMP, NUMSUB, DTPAG, VAPAG) values (1, 1, '2041-03-20 09:30:15.250', 400);
insert into VIEWLIQ_ITEM (PKEMP, NUMLIQ, ITEM, CADPRO, QTD, UND, DESCR, VLUNIT, VLTOTAL) values (1, 1, 1, '001.001', 20, 'UN', 'PAPEL A4', 25, 500);
insert into VIEWLIQ_ITEM (PKEMP, NUMLIQ, ITEM, CADPRO, QTD, UND, DESCR, VLUNIT, VLTOTAL) values (1, 1, 2, '001.002', 10, 'UN', 'CANETA', 10, 100);
insert into NOTA (PKEMP, NUMSUB, NOTA, SERIE, DTLAN, VALOR, CHAVE_NOTA) values (1, 1, '000123', '1', '2041-02-28', 600, 'CHAVE-123');
)";
};

class EmpenhosRoutes : public ResourceTest<TEmpenhosBed> {
 protected:
  // Accepts a JSON integer as well as a fraction, so a whole amount such as 1070 can be compared
  // whichever way it is written. A missing member throws, which fails the test.
  static double Number(const boost::json::object& AObject, const char* AName) {
    return AObject.at(AName).to_number<double>();
  }
};

// Sorts the keys so that a test can compare which commitments came back without depending on their
// order. A test about order has to read the rows itself. A body that is not an array throws, hence
// the status checks before the calls.
std::vector<std::int64_t> Keys(const boost::json::value& AList) {
  std::vector<std::int64_t> keys;
  for (const auto& row : AList.as_array()) keys.push_back(row.at("pkemp").as_int64());
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST_F(EmpenhosRoutes, ListKeepsOnlyBudgetaryCommitmentsAndComputesNetAmounts) {
  // The limit of 1 is there to be ignored: three commitments are expected below.
  auto answer = Get("/api/vorn/empenhos?exercicio=2041&limit=1");
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  // Annulments, reinforcements and extra-budgetary allocations stay out; paging does not apply.
  EXPECT_EQ(Keys(answer.Json), (std::vector<std::int64_t>{1, 7, 8}));
  for (const auto& row : answer.Json.as_array()) {
    const auto& o = row.as_object();
    // No sort was asked for, so commitment 1 is searched for rather than read from a fixed
    // position. The key check above already fails if it is absent.
    if (o.at("pkemp").as_int64() != 1) continue;
    EXPECT_EQ(o.at("empenho").as_int64(), 11);
    // The list gives the date alone, although DATAE holds 10:00:00 as well.
    EXPECT_EQ(o.at("dt_emp").as_string(), "2041-02-01");
    // The 1000 of the commitment, less 100 annulled by 2 and 30 by the 'DA' commitment 5, plus the
    // 200 of reinforcement 3.
    EXPECT_DOUBLE_EQ(Number(o, "valor_empenhado_liquido"), 1070);
    // 600 - 50 from its own liquidations, less the 40 entered on commitment 5.
    EXPECT_DOUBLE_EQ(Number(o, "valor_liquidado_liquido"), 510);
    EXPECT_DOUBLE_EQ(Number(o, "valor_pago_liquido"), 350);
    EXPECT_DOUBLE_EQ(Number(o, "valor_empenhado_bruto"), 1000);
    // Both kinds of reduction count here, 100 + 30, and the total is given as a positive number.
    EXPECT_DOUBLE_EQ(Number(o, "valor_anulado"), 130);
    EXPECT_DOUBLE_EQ(Number(o, "valor_reforcado"), 200);
    std::vector<std::string> members;
    for (const auto& m : o) members.emplace_back(m.key());
    // A Boost.JSON object keeps its members in the order they were parsed, so this compares the
    // order in the answer as well as the names.
    EXPECT_EQ(members, (std::vector<std::string>{
                           "pkemp", "empenho", "dt_emp", "valor_empenhado_liquido",
                           "valor_liquidado_liquido", "valor_pago_liquido", "valor_empenhado_bruto",
                           "valor_anulado", "valor_reforcado"}));
  }
}

TEST_F(EmpenhosRoutes, ListTakesFieldFiltersCommandsAndSort) {
  auto bySupplier = Get("/api/vorn/empenhos?exercicio=2041&fields=E.CODIF,eq,200");
  ASSERT_EQ(bySupplier.Status, 200) << bySupplier.Body;
  EXPECT_EQ(Keys(bySupplier.Json), (std::vector<std::int64_t>{8}));

  // The numbers are collected as they come, because Keys would sort them and hide the order under
  // test.
  auto sorted = Get("/api/vorn/empenhos?exercicio=2041&sort=E.NEMPG,desc");
  ASSERT_EQ(sorted.Status, 200) << sorted.Body;
  std::vector<std::int64_t> order;
  for (const auto& row : sorted.Json.as_array()) order.push_back(row.at("empenho").as_int64());
  EXPECT_EQ(order, (std::vector<std::int64_t>{18, 17, 11}));

  // Two conditions on the same column make a range, and both ends belong to it: commitment 7 has
  // exactly 70 and commitment 8 exactly 80.
  auto between = Get("/api/vorn/empenhos?exercicio=2041&fields=E.VADEM,ge,70;E.VADEM,le,80");
  ASSERT_EQ(between.Status, 200) << between.Body;
  EXPECT_EQ(Keys(between.Json), (std::vector<std::int64_t>{7, 8}));
}

TEST_F(EmpenhosRoutes, DetailNestsLiquidationsPaymentsAndUnpaidInstalments) {
  auto answer = Get("/api/vorn/empenhos/1?exercicio=2041");
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  const auto& o = answer.Json.as_object();
  EXPECT_EQ(o.at("tipo_dotacao").as_string(), "ORÇAMENTÁRIA");
  EXPECT_EQ(o.at("tipo_empenho").as_string(), "OR");
  EXPECT_DOUBLE_EQ(Number(o, "valor_empenhado_bruto"), 1000);
  EXPECT_DOUBLE_EQ(Number(o, "valor_anulado"), 130);
  EXPECT_DOUBLE_EQ(Number(o, "valor_reforcado"), 200);
  EXPECT_DOUBLE_EQ(Number(o, "valor_empenhado_liquido"), 1070);
  // Positive liquidations only; the negative ones are added up separately in the next amount.
  EXPECT_DOUBLE_EQ(Number(o, "valor_liquidado_bruto"), 600);
  // 50 from commitment 1 itself and 40 from commitment 5, which leaves 600 - 90 = 510 net.
  EXPECT_DOUBLE_EQ(Number(o, "valor_liquidado_anulado"), 90);
  EXPECT_DOUBLE_EQ(Number(o, "valor_liquidado_liquido"), 510);
  EXPECT_DOUBLE_EQ(Number(o, "valor_pago_bruto"), 400);
  EXPECT_DOUBLE_EQ(Number(o, "valor_pago_anulado"), 30);
  EXPECT_DOUBLE_EQ(Number(o, "valor_pago_liquido"), 350);
  EXPECT_DOUBLE_EQ(Number(o, "valor_liquidado_apagar"), 160);
  EXPECT_EQ(o.at("fornecedor").as_string(), "PAPELARIA CENTRAL");

  const auto& liquidacoes = o.at("liquidacoes").as_array();
  // Only the liquidations entered on commitment 1 are nested, 600 and -50. The -40 of commitment 5
  // counts in the totals above but has no entry here.
  ASSERT_EQ(liquidacoes.size(), 2u);
  EXPECT_EQ(liquidacoes[0].at("numero").as_int64(), 1);
  // Dates in the nested lists are written as full timestamps with milliseconds and "Z", unlike the
  // bare dt_emp of the commitment list.
  EXPECT_EQ(liquidacoes[0].at("data").as_string(), "2041-03-01T00:00:00.000Z");
  // The name is looked up from the liquidation's CODIF_RESPATESTO, 200, and not from the
  // commitment's supplier, 100.
  EXPECT_EQ(liquidacoes[0].at("responsavel").as_string(), "MARIA DA SILVA");
  const auto& pagamentos = o.at("pagamentos").as_array();
  ASSERT_EQ(pagamentos.size(), 1u);
  // VIEWVAPAG holds no order number; 900 comes from the SUBORD row with the same commitment and
  // instalment.
  EXPECT_EQ(pagamentos[0].at("ordpg").as_int64(), 900);
  // The milliseconds stored with the payment must not be lost.
  EXPECT_EQ(pagamentos[0].at("data").as_string(), "2041-03-20T09:30:15.250Z");
  EXPECT_DOUBLE_EQ(pagamentos[0].at("valpago").to_number<double>(), 400);
  // The paid instalment and the one of value 0 are not due.
  const auto& parcelas = o.at("parcelas").as_array();
  ASSERT_EQ(parcelas.size(), 1u);
  EXPECT_EQ(parcelas[0].at("parcela").as_int64(), 2);
  // Instalment 2 is worth 200 with a discount of 15, so 185 remains to be paid.
  EXPECT_DOUBLE_EQ(parcelas[0].at("valorliquido").to_number<double>(), 185);
}

TEST_F(EmpenhosRoutes, DetailClassifiesTheAllocationAndOmitsEmptyDetails) {
  // Commitments 6 and 7 both sit on allocations with EXTRA 'S' and differ in BALCO and TPEM_RESTO,
  // so that flag alone cannot decide the class. Commitment 2 is an annulment: the list leaves it
  // out, but its detail can still be asked for by key.
  struct {
    const char* Id;
    const char* Dotacao;
  } cases[] = {{"6", "EXTRA-ORÇAMENTÁRIA"}, {"7", "RESTOS A PAGAR"}, {"2", "ORÇAMENTÁRIA"}};
  for (const auto& c : cases) {
    auto answer = Get(std::string("/api/vorn/empenhos/") + c.Id + "?exercicio=2041");
    ASSERT_EQ(answer.Status, 200) << c.Id << ": " << answer.Body;
    EXPECT_EQ(answer.Json.at("tipo_dotacao").as_string(), c.Dotacao) << c.Id;
  }
  auto plain = Get("/api/vorn/empenhos/8?exercicio=2041");
  ASSERT_EQ(plain.Status, 200) << plain.Body;
  // Lists without entries are left out of the object rather than sent as empty arrays, so a reader
  // has to test for the member first.
  for (const char* key : {"liquidacoes", "pagamentos", "parcelas"})
    EXPECT_FALSE(plain.Json.as_object().contains(key)) << key;
  // Commitment 7 has TPEM 'OR' and TPEM_RESTO 'RP'; when the second is filled, it is the one
  // shown.
  EXPECT_EQ(Get("/api/vorn/empenhos/7?exercicio=2041").Json.at("tipo_empenho").as_string(), "RP");
}

TEST_F(EmpenhosRoutes, ItemsAndInvoicesOfALiquidation) {
  // The path names the commitment first and then the liquidation's number within it.
  auto itens = Get("/api/vorn/empenhos/1/liquidacoes/1/itens?exercicio=2041");
  ASSERT_EQ(itens.Status, 200) << itens.Body;
  ASSERT_EQ(itens.Json.as_array().size(), 2u);
  EXPECT_EQ(itens.Json.at(0).at("codigoproduto").as_string(), "001.001");
  EXPECT_DOUBLE_EQ(itens.Json.at(0).at("quantidade").to_number<double>(), 20);

  auto notas = Get("/api/vorn/empenhos/1/liquidacoes/1/notas?exercicio=2041");
  ASSERT_EQ(notas.Status, 200) << notas.Body;
  ASSERT_EQ(notas.Json.as_array().size(), 1u);
  // The invoice number is text, so its leading zeros stay.
  EXPECT_EQ(notas.Json.at(0).at("nota").as_string(), "000123");
  EXPECT_EQ(notas.Json.at(0).at("datanota").as_string(), "2041-02-28T00:00:00.000Z");

  // A commitment that does not exist gives an empty list with 200 here, while the detail route
  // answers 404 for an unknown key.
  auto none = Get("/api/vorn/empenhos/999/liquidacoes/1/itens?exercicio=2041");
  EXPECT_EQ(none.Status, 200);
  EXPECT_EQ(none.Body, "[]");
}

// A value longer than the column it is compared with is compared as it is: it equals, starts and
// lies between nothing, and is different from everything. INSMF holds 18 characters; supplier 100
// (commitments 1 and 7) has the document 12.345.678/0001-90, supplier 200 (commitment 8) the CPF
// 123.456.789-01.
TEST_F(EmpenhosRoutes, AFilterValueLongerThanItsColumnIsComparedAsItIs) {
  const std::string longText(30, 'X');
  // Starts with the whole document of supplier 200, so a comparison that looked only at the first
  // 14 characters would wrongly find commitment 8.
  const std::string longCpf = "123.456.789-01" + std::string(20, '9');
  const std::string accented = "%C3%87" + longText;  // Ç, one byte in the database's set
  // In the range cases, both documents start with "1" and so lie between "0" and the row of X,
  // while both sort below the long CPF. In the lists, the long value adds nothing and the real CPF
  // still counts: seq finds 8 and nseq leaves 1 and 7. The last two cases use the full 18
  // characters of the column, so the pattern reaches 19 with one "%" and 20 with two.
  const struct {
    std::string Fields;
    std::vector<std::int64_t> Keys;
  } cases[] = {
      {"E.CONTRATO,eq," + longText, {}},
      {"F.INSMF,eq," + longCpf, {}},
      {"F.INSMF,eq," + accented, {}},
      {"F.INSMF,begin," + longCpf, {}},
      {"F.INSMF,c," + longCpf, {}},
      {"F.INSMF,eeq," + longCpf, {}},
      {"F.INSMF,gap," + longCpf + "," + longText, {}},
      {"F.INSMF,gap,0," + longText, {1, 7, 8}},
      {"F.INSMF,seq," + longCpf + ",123.456.789-01", {8}},
      {"F.INSMF,ne," + longCpf, {1, 7, 8}},
      {"F.INSMF,nc," + longText, {1, 7, 8}},
      {"F.INSMF,nseq," + longCpf + ",123.456.789-01", {1, 7}},
      // Within the column, yet longer once the pattern adds its "%" signs.
      {"F.INSMF,c,12.345.678/0001-90", {1, 7}},
      {"F.INSMF,begin,12.345.678/0001-90", {1, 7}},
  };
  for (const auto& c : cases) {
    // The text goes into the address as it stands, so a case with a character outside ASCII has to
    // bring it already percent-encoded.
    auto answer = Get("/api/vorn/empenhos?exercicio=2041&fields=" + c.Fields);
    ASSERT_EQ(answer.Status, 200) << c.Fields << ": " << answer.Body;
    EXPECT_EQ(Keys(answer.Json), c.Keys) << c.Fields;
  }
}

TEST_F(EmpenhosRoutes, ErrorsAnswerWithTheirMessagesAndTheServerKeepsServing) {
  auto cases = ConnectionErrorCases("/api/vorn/empenhos");
  // A key that is a number but matches no row gives 404, while a key that is not a number gives
  // 500. The reference checks answer 400, whether the text is malformed or is a well-formed name
  // of the server's own, such as RDB$DB_KEY.
  cases.insert(
      cases.end(),
      {
          {"/api/vorn/empenhos/424242?exercicio=2041", 404, "Registro não encontrado!"},
          {"/api/vorn/empenhos/abc?exercicio=2041", 500, ""},
          {"/api/vorn/empenhos/1/liquidacoes/x/notas?exercicio=2041", 500, ""},
          {"/api/vorn/empenhos?exercicio=2041&fields=ZZ.CODIF,eq,1", 500, ""},
          {"/api/vorn/empenhos?exercicio=2041&fields=E.CODIF%20or%201=1,eq,1", 400, ""},
          {"/api/vorn/empenhos?exercicio=2041&sort=E.NEMPG;drop%20table%20DESPES", 400, ""},
          {"/api/vorn/empenhos?exercicio=2041&sort=(select%201%20from%20rdb$database)", 400, ""},
          // Names the server answers by itself would tell who and where it is, row by row.
          {"/api/vorn/empenhos?exercicio=2041&fields=CURRENT_USER,begin,S", 400,
           "Invalid field reference in \"fields\": \"CURRENT_USER,begin,S\""},
          {"/api/vorn/empenhos?exercicio=2041&fields=E.RDB$DB_KEY,nnull", 400, ""},
          {"/api/vorn/empenhos?exercicio=2041&fields=X.RDB$RELATION_NAME,c,A", 400, ""},
          {"/api/vorn/empenhos?exercicio=2041&sort=CURRENT_TRANSACTION", 400, ""},
      });
  Fixture->ExpectErrors(cases);
  EXPECT_EQ(Get("/api/vorn/empenhos?exercicio=2041").Status, 200);
  // The seven commitments inserted by the bed are still there, so the request that tried to drop
  // DESPES had no effect. The expected value is built from a 64-bit integer to match the type of
  // the count.
  EXPECT_EQ(Bed().Scalar(2041, "select count(*) from DESPES"), platform::TValue(std::int64_t{7}));
}

// The whole stack as start-up builds it, served on loopback: the token must be confirmed.
TEST_F(EmpenhosRoutes, TheServiceStackAsksForAConfirmedToken) {
  test::TAuthStandIn auth;
  Bed().WriteSettings({{"urlBase", auth.BaseUrl()}});
  // The process id keeps runs that go on at the same time from sharing, and later deleting, one
  // log folder.
  const auto logs =
      std::filesystem::temp_directory_path() / ("vorn-empenhos-" + std::to_string(::getpid()));
  THostOptions options;
  options.LogFolder = logs.string();
  // The host opens no listener of its own; the test passes requests to its router through the
  // server below.
  options.Listen = [](THost&) {};
  options.StartNotifier = false;  // no notifier at work on whatever database the settings name
  options.SettingsFile = TestSources().SettingsFile;
  auto host = StartHost(options);
  platform::TServerOptions serverOptions;
  serverOptions.Address = "127.0.0.1";
  // Port 0 lets the system choose a free port, which is why the calls ask server.Port() after
  // Start.
  serverOptions.Port = 0;
  serverOptions.Threads = 2;
  platform::THttpServer server(
      serverOptions, [&](platform::THttpRequest& request) { return host->Router.Handle(request); });
  server.Start();
  // The text in headers goes in as it is, so each header passed must end with its own line break;
  // the last one added here makes the empty line that closes the request head.
  auto call = [&](const std::string& headers) {
    return test::RawExchange(server.Port(),
                             "GET /api/vorn/empenhos?exercicio=2041&fields=E.CODIF,eq,200 "
                             "HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                                 headers + "\r\n");
  };
  // Without a token the request has to stop at the service itself, as the count of authorize
  // requests below confirms.
  auto refused = call("");
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->Status, 401);
  auto answer = call("Authorization: Bearer " + test::Token("{}") + "\r\n");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->Status, 200) << answer->Body;
  EXPECT_EQ(answer->Header("Content-Type"), "application/json; charset=UTF-8");
  // The filter gives the same commitment as in the router test, so the query string passes through
  // the HTTP layer intact.
  EXPECT_EQ(Keys(boost::json::parse(answer->Body)), (std::vector<std::int64_t>{8}));
  // One request for two calls: only the one that carried a token was put to the authorization
  // service.
  EXPECT_EQ(auth.Requests("/api/auth/authorize").size(), 1u);
  // The server goes first, because its handler holds a reference to host and must not run once the
  // host is unloaded.
  server.Stop();
  host->Unload();
  Bed().WriteSettings();
  std::filesystem::remove_all(logs);
}

}  // namespace
}  // namespace vorn::test

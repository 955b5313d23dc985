// The reference lists on a real accounting database: revenue and bank accounts of one entity and
// the application's parameters. None of them takes the generic list parameters.

#include "ListAnswers.h"
#include "ResourceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::test {
namespace {

// Parameters every one of these routes ignores, refused ones included.
const std::string kIgnored =
    "&fields=X.NADA,eq,1;Y%20or%201=1,eq,2&commands=999&sort=(select%201)&limit=1&offset=1"
    "&ignore-pagination=N";

// Accounts 1 and 7 share the code 1.1.1.2.50 but belong to entities 1 and 2, so only a filter on
// the entity can keep them apart.
struct TFichasBed {
  static constexpr const char* kModule = "Fichas.Receitas";
  static constexpr int kYear = 2044;
  // Revenue account 2 of entity 1 has a code without a row.
  static constexpr const char* kRows = R"(
insert into RECTAB (CODRE, NOMRE, NOMREC) values ('1.1.1.2.50', 'IPTU', 'IMPOSTO PREDIAL E TERRITORIAL URBANO');
insert into RECTAB (CODRE, NOMRE, NOMREC) values ('1.1.1.3.03', 'ISS', 'IMPOSTO SOBRE SERVIÇOS');
insert into RECDIS (FICHA, EMPRESA, CODRE) values (1, 1, '1.1.1.2.50');
insert into RECDIS (FICHA, EMPRESA, CODRE) values (2, 1, '9.9.9.9.99');
insert into RECDIS (FICHA, EMPRESA, CODRE) values (3, 1, '1.1.1.3.03');
insert into RECDIS (FICHA, EMPRESA, CODRE) values (7, 2, '1.1.1.2.50');
)";
};

class FichasReceitasRoute : public ResourceTest<TFichasBed> {};

// Account 2 is left out because its code 9.9.9.9.99 has no row in RECTAB; here a missing match
// drops the row and does not give nulls. Entity 3 has no accounts and answers an empty list. With
// kIgnored the same two accounts must come back: had limit=1 and offset=1 been applied, at most
// one would remain.
TEST_F(FichasReceitasRoute, RevenueAccountsOfOneEntityWithANamedCode) {
  ExpectLists(*Fixture, "/api/vorn/fichas/receitas/", "ficha",
              {
                  {"1?exercicio=2044", {"1", "3"}},
                  {"1?exercicio=2044" + kIgnored, {"1", "3"}},
                  {"2?exercicio=2044", {"7"}},
                  {"3?exercicio=2044", {}},
              });
  // Entity 2 has a single account, so the first row is known without a sort.
  const auto answer = Get("/api/vorn/fichas/receitas/2?exercicio=2044");
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  const auto& row = answer.Json.at(0);
  EXPECT_EQ(MemberNames(row), (std::vector<std::string>{"ficha", "codre", "nomre", "nomrec"}));
  // The request names only the entity; the code comes from account 7, and both names below are
  // looked up in RECTAB through it.
  EXPECT_EQ(row.at("codre").as_string(), "1.1.1.2.50");
  EXPECT_EQ(row.at("nomre").as_string(), "IPTU");
  EXPECT_EQ(row.at("nomrec").as_string(), "IMPOSTO PREDIAL E TERRITORIAL URBANO");
}

// A bad code can be refused in two places. "abc" and "1 or 1=1" get as far as the database, so
// only the words "conversion error" are looked for in its message. "1.5" and "1e0" are stopped
// earlier with a message known in full, and "1e0" is refused even though it equals 1.
TEST_F(FichasReceitasRoute, ErrorsAnswerWithTheirMessages) {
  Fixture->ExpectErrors(ConnectionErrorCases("/api/vorn/fichas/receitas/1"));
  // The entity's code reaches the database as a bound text, which it cannot convert.
  ExpectErrorParts(
      *Fixture,
      {
          {"/api/vorn/fichas/receitas/abc?exercicio=2044", 500, "conversion error"},
          {"/api/vorn/fichas/receitas/1%20or%201=1?exercicio=2044", 500, "conversion error"},
      });
  // A fraction would be rounded to another entity's code: refused before it reaches the database.
  Fixture->ExpectErrors({
      {"/api/vorn/fichas/receitas/1.5?exercicio=2044", 500,
       "'1.5' is not a valid integer value for Integer type"},
      {"/api/vorn/fichas/receitas/1e0?exercicio=2044", 500,
       "'1e0' is not a valid integer value for Integer type"},
  });
  // The four rows of the bed, three of entity 1 and one of entity 2, must still be there after the
  // refused requests. The count is compared as a 64-bit integer.
  EXPECT_EQ(Bed().Scalar(2044, "select count(*) from RECDIS"), platform::TValue(std::int64_t{4}));
}

// BALCO is longer than the ledger account in most rows, so the match is on its first four digits:
// 311101 belongs to 3111 and 311201 to 3112. The bare 311 is too short to match, and entity 2's
// 3112 matches with nothing after it.
struct TContasBed {
  static constexpr const char* kModule = "Contas.Corrente";
  static constexpr int kYear = 2045;
  // Entity 1 has accounts on ledger accounts 3111 and 3112, and others on 3113, 311 and 2111.
  static constexpr const char* kRows = R"(
insert into DESCON (EMPRESA, BANCO, CONTA, RECUR, BALCO, TIPO) values (1, '001', '1111-1', 'LIVRE', '311101', 'CM');
insert into DESCON (EMPRESA, BANCO, CONTA, RECUR, BALCO, TIPO) values (1, '104', '2222-2', 'SAUDE', '311201', 'AP');
insert into DESCON (EMPRESA, BANCO, CONTA, RECUR, BALCO, TIPO) values (1, '237', '3333-3', 'LIVRE', '311301', 'CM');
insert into DESCON (EMPRESA, BANCO, CONTA, RECUR, BALCO, TIPO) values (1, '341', '4444-4', 'LIVRE', '311', 'CM');
insert into DESCON (EMPRESA, BANCO, CONTA, RECUR, BALCO, TIPO) values (1, '033', '5555-5', 'LIVRE', '211101', 'CM');
insert into DESCON (EMPRESA, BANCO, CONTA, RECUR, BALCO, TIPO) values (2, '001', '6666-6', 'EDUCACAO', '3112', 'CM');
)";
};

class ContasCorrentesRoute : public ResourceTest<TContasBed> {};

// Of entity 1's five accounts only the first two qualify. Account 2222-2 is listed with TIPO 'AP',
// so the type does not decide.
TEST_F(ContasCorrentesRoute, BankAccountsOfOneEntityOnLedgerAccounts3111And3112) {
  ExpectLists(*Fixture, "/api/vorn/contas/correntes/", "conta",
              {
                  {"1?exercicio=2045", {"1111-1", "2222-2"}},
                  {"1?exercicio=2045" + kIgnored, {"1111-1", "2222-2"}},
                  {"2?exercicio=2045", {"6666-6"}},
                  {"3?exercicio=2045", {}},
              });
  const auto answer = Get("/api/vorn/contas/correntes/2?exercicio=2045");
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  // The whole body is compared as text, which fixes the members, their order and the compact form
  // at once. It works because entity 2 has just one account; more rows would bring their order
  // into the comparison.
  EXPECT_EQ(answer.Body,
            R"([{"banco":"001","conta":"6666-6","recur":"EDUCACAO","balco":"3112","tipo":"CM"}])");
}

TEST_F(ContasCorrentesRoute, ErrorsAnswerWithTheirMessages) {
  Fixture->ExpectErrors(ConnectionErrorCases("/api/vorn/contas/correntes/1"));
  ExpectErrorParts(*Fixture,
                   {{"/api/vorn/contas/correntes/abc?exercicio=2045", 500, "conversion error"}});
  // 1.4 would round to 1, an entity that has accounts here, so without the refusal the request
  // would answer another entity's list.
  Fixture->ExpectErrors({{"/api/vorn/contas/correntes/1.4?exercicio=2045", 500,
                          "'1.4' is not a valid integer value for Integer type"}});
}

// The WEB row is there to be left out: the route answers the APLICATIVO module only. AVISO has a
// null value, to show that such a parameter is still listed.
struct TWebParamsBed {
  static constexpr const char* kModule = "Web.Params";
  static constexpr int kYear = 2046;
  static constexpr const char* kRows = R"(
insert into CONFIG_VORN (MODULO, PARAMETRO, VALOR) values ('APLICATIVO', 'COR_PRIMARIA', '#1F6FB2');
insert into CONFIG_VORN (MODULO, PARAMETRO, VALOR) values ('APLICATIVO', 'VERSAO_MINIMA', '2.4.0');
insert into CONFIG_VORN (MODULO, PARAMETRO, VALOR) values ('APLICATIVO', 'AVISO', null);
insert into CONFIG_VORN (MODULO, PARAMETRO, VALOR) values ('WEB', 'TITULO', 'Portal');
)";
};

class WebParamsRoute : public ResourceTest<TWebParamsBed> {};

// The same three names are expected with and without kIgnored, so neither its filters nor its
// paging may reach the query.
TEST_F(WebParamsRoute, EveryParameterOfTheApplicationModuleWhateverTheQuery) {
  const std::vector<std::string> all{"AVISO", "COR_PRIMARIA", "VERSAO_MINIMA"};
  ExpectLists(*Fixture, "/api/vorn/web/params?exercicio=2046", "parametro",
              {{"", all}, {kIgnored, all}});
  const auto answer = Get("/api/vorn/web/params?exercicio=2046");
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  for (const auto& row : answer.Json.as_array()) {
    EXPECT_EQ(MemberNames(row), (std::vector<std::string>{"parametro", "valor"}));
    // Compares two truth values, so it checks both directions: AVISO must be null, and every other
    // parameter must have a value. The check above ensures that a null "valor" stays in the row as
    // a member.
    EXPECT_EQ(row.at("valor").is_null(), row.at("parametro") == "AVISO") << row;
  }
  // The path is passed without exercicio.
  Fixture->ExpectErrors(ConnectionErrorCases("/api/vorn/web/params"));
}

}  // namespace
}  // namespace vorn::test

// The authorized-employee routes on a real accounting database: the list with its parameters, the
// insert with every way a body can fail, and the delete.

#include "ResourceFixture.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace vorn::test {
namespace {

// Shared by the list, insert and delete tests; a delete appends the three key values to it as path
// segments, company, partner and CPF in that order.
constexpr const char* kRoute = "/api/vorn/funcionarios/autorizados";
// Opens the query string, so whatever a test adds after it starts with "&". The year has to stay
// the one the bed below declares, since the SQL run directly on the database uses 2044 as well.
constexpr const char* kYear = "?exercicio=2044";

// Three authorizations are stored but the list shows only two of them: the row of partner 999
// exists so that the tests can tell the stored rows from the listed ones.
struct TAutorizadosBed {
  static constexpr const char* kModule = "Funcionarios.Autorizados";
  static constexpr int kYear = 2044;
  // Maria (101) authorized one employee of company 10, Joao (102) one of company 20; partner 999
  // has no supplier record.
  static constexpr const char* kRows = R"(
insert into DESFOR (CODIF, NOME) values (10, 'EMPRESA DEZ');
insert into DESFOR (CODIF, NOME) values (20, 'EMPRESA VINTE');
insert into DESFOR (CODIF, NOME) values (101, 'MARIA');
insert into DESFOR (CODIF, NOME) values (102, 'JOAO');
insert into DESFOR_AUT_APP (CODIF, CODIF_SOCIO, CPF) values (10, 101, '11122233344');
insert into DESFOR_AUT_APP (CODIF, CODIF_SOCIO, CPF) values (20, 102, '55566677788');
insert into DESFOR_AUT_APP (CODIF, CODIF_SOCIO, CPF) values (10, 999, '99988877766');
)";
};

// The tests change the table that they count, so each one deletes the rows it added before it ends
// or starts its next case.
class AutorizadosRoutes : public ResourceTest<TAutorizadosBed> {
 protected:
  // Counts straight in the table, past the routes, so it also sees the row of partner 999 that the
  // list leaves out. The default condition holds for every row and gives the size of the table.
  // The text goes into the SQL as it is, so it must be a complete condition.
  static std::int64_t Count(const std::string& ACondition = "1 = 1") {
    return std::get<std::int64_t>(
        Bed().Scalar(2044, "select count(*) from DESFOR_AUT_APP where " + ACondition));
  }
};

// Filtering by company 10 matches two stored rows, those of partners 101 and 999, yet only Maria's
// is expected. The last case joins two conditions that each match a row but never the same one,
// which shows that they are combined with "and".
TEST_F(AutorizadosRoutes, ListShowsAuthorizationsOfKnownPartnersNarrowedAndSorted) {
  // Answers are compared as whole texts, so member order and spacing count. A case that expects
  // two rows needs a sort, or its text would depend on the order in which the database returns
  // them.
  const struct {
    std::string Query;
    std::string Answer;
  } cases[] = {
      {"&sort=A.CPF",
       R"([{"cpf":"11122233344","usuario_incluiu":"MARIA"},{"cpf":"55566677788","usuario_incluiu":"JOAO"}])"},
      {"&sort=A.CPF,desc",
       R"([{"cpf":"55566677788","usuario_incluiu":"JOAO"},{"cpf":"11122233344","usuario_incluiu":"MARIA"}])"},
      {"&fields=A.CODIF,eq,10", R"([{"cpf":"11122233344","usuario_incluiu":"MARIA"}])"},
      {"&fields=A.CODIF_SOCIO,eq,102", R"([{"cpf":"55566677788","usuario_incluiu":"JOAO"}])"},
      {"&fields=A.CODIF,eq,10;F.NOME,eq,JOAO", "[]"},
  };
  for (const auto& c : cases) {
    const auto answer = Get(std::string(kRoute) + kYear + c.Query);
    EXPECT_EQ(answer.Status, 200) << c.Query;
    EXPECT_EQ(answer.Body, c.Answer) << c.Query;
  }
  // Without a sort the order is open, so only the size is checked: three rows stored, two with a
  // known partner.
  EXPECT_EQ(Get(std::string(kRoute) + kYear).Json.as_array().size(), 2u);
}

// ACount entries made by AEntry(i), joined with ASeparator.
template <typename F>
std::string Entries(int ACount, F&& AEntry, char ASeparator = ';') {
  // Entries(3, number, ',') gives "0,1,2": the separator goes before every entry but the first, so
  // none trails. A count of zero gives an empty text.
  std::string text;
  for (int i = 0; i < ACount; ++i) {
    if (i) text += ASeparator;
    text += AEntry(i);
  }
  return text;
}

// Thousands of entries in one list parameter answer as a few do, and so do the largest set and
// ordering Firebird takes (1,500 values, 255 items).
TEST_F(AutorizadosRoutes, ListAnswersThousandsOfEntries) {
  const auto number = [](int i) { return std::to_string(i); };
  // Each of these conditions is true for both listed rows, as no stored CPF is a number below
  // 7999. They add length without changing the result, and the one real condition after them
  // decides the answer.
  const auto unequal = [](int i) { return "A.CPF,ne," + std::to_string(i); };
  const std::string maria = R"([{"cpf":"11122233344","usuario_incluiu":"MARIA"}])";
  // The totals sit on the limits: 7,999 inequalities and one equality make 8,000 conditions, and
  // 1,499 values plus Maria's CPF make 1,500. The excluded values 0 to 1499 match nobody, so both
  // rows remain, and repeating one descending key 255 times sorts as a single one does.
  const struct {
    std::string Query;
    std::string Answer;
  } cases[] = {
      {"&fields=" + Entries(7999, unequal) + ";A.CODIF,eq,10", maria},
      // 8,000 bounds merged into 4,000 equalities.
      {"&fields=" + Entries(4000, [](int) { return "A.CODIF,ge,10;A.CODIF,le,10"; }), maria},
      {"&fields=A.CPF,seq," + Entries(1499, number, ',') + ",11122233344", maria},
      {"&fields=A.CPF,nseq," + Entries(1500, number, ',') +
           "&sort=" + Entries(255, [](int) { return "A.CPF,desc"; }),
       R"([{"cpf":"55566677788","usuario_incluiu":"JOAO"},{"cpf":"11122233344","usuario_incluiu":"MARIA"}])"},
  };
  for (const auto& c : cases) {
    const auto answer = Get(std::string(kRoute) + kYear + c.Query);
    // A query here can run past 100,000 characters; its first 80 are enough to tell the cases
    // apart in a failure message.
    EXPECT_EQ(answer.Status, 200) << c.Query.substr(0, 80);
    EXPECT_EQ(answer.Body, c.Answer) << c.Query.substr(0, 80);
  }
  // The one entry that spoils thousands is named.
  const auto refused =
      Get(std::string(kRoute) + kYear + "&fields=" + Entries(7999, unequal) + ";1x,eq,1");
  // The bad entry comes last, after 7,999 good ones, so the whole list has to be read before the
  // request is refused.
  EXPECT_EQ(refused.Status, 400);
  EXPECT_EQ(refused.Body, R"({"error":"Invalid field reference in \"fields\": \"1x,eq,1\""})");
}

// The cases fix an order of checks. A missing, null or empty value answers 500 and names just the
// first such field, even when another field has a bad type. Wrong types come next and are gathered
// into one 400 array. Only a body that passes both reaches the database, whose refusals are the
// duplicate, the unknown company and the CPF that is too long.
TEST_F(AutorizadosRoutes, InsertStoresOneRowOrAnswersWhyNot) {
  constexpr const char* kJson = "application/json";
  // The declared type does not decide whether the body is parsed, but it changes the answer to
  // broken JSON: plain text when declared as JSON, an object with "error" otherwise.
  constexpr const char* kText = "text/plain";
  // Every case that succeeds stores this same row, so one condition serves to find it and to
  // delete it afterwards.
  const std::string kStored = "CODIF = 20 and CODIF_SOCIO = 101 and CPF = '12312312312'";
  // One element of the error array, without brackets, so that a case can wrap it alone or join it
  // with others by a comma.
  const std::string kNotWhole =
      R"({"field":"CODIF","error":"O campo CODIF deve ser um número inteiro."})";
  const std::string kBadCPF =
      R"({"field":"CPF","error":"O campo CPF deve ser um texto sem caracteres de controle ou um )"
      R"(número."})";
  // Answer and Refusal exclude each other: when Refusal is set, Answer is not looked at. An empty
  // Query sends no year, which shows that body errors are reported before the missing year is.
  const struct {
    const char* Name;
    std::string Body;
    const char* ContentType;
    int Status;
    std::string Answer;   // the whole answer; empty for 204
    std::string Refusal;  // instead of Answer: a text the database's one message holds
    std::string Stored;   // the row the case adds; empty: nothing stored
    const char* Query = kYear;
  } cases[] = {
      {"lower-case keys", R"({"codif": 20, "codif_socio": 101, "cpf": "12312312312"})", kJson, 204,
       "", "", kStored},
      {"keys as the field names", R"({"CODIF": 20, "CODIF_SOCIO": 101, "CPF": "12312312312"})",
       kJson, 204, "", "", kStored},
      {"lower-case key first",
       R"({"CODIF": 10, "codif": 20, "codif_socio": 101, "cpf": "12312312312"})", kJson, 204, "",
       "", kStored},
      {"numbers as text, text as a number",
       R"({"codif": "20", "codif_socio": "101", "cpf": 12312312312})", kJson, 204, "", "", kStored},
      {"other members ignored",
       R"({"codif": 20, "codif_socio": 101, "cpf": "12312312312", "nome": "x", "pk_desfor_aut_app": 7})",
       kJson, 204, "", "", kStored},
      {"body parsed without the JSON content type",
       R"({"codif": 20, "codif_socio": 101, "cpf": "12312312312"})", kText, 204, "", "", kStored},
      {"missing cpf", R"({"codif": 20, "codif_socio": 101})", kJson, 500,
       R"({"error":"Field 'CPF' must have a value"})", "", ""},
      {"missing codif and cpf", R"({"codif_socio": 101})", kJson, 500,
       R"({"error":"Field 'CODIF' must have a value"})", "", ""},
      {"null cpf", R"({"codif": 20, "codif_socio": 101, "cpf": null})", kJson, 500,
       R"({"error":"Field 'CPF' must have a value"})", "", ""},
      {"empty codif_socio", R"({"codif": 20, "codif_socio": "", "cpf": "1"})", kJson, 500,
       R"({"error":"Field 'CODIF_SOCIO' must have a value"})", "", ""},
      {"codif not a number", R"({"codif": "abc", "codif_socio": 101, "cpf": "1"})", kJson, 400,
       "[" + kNotWhole + "]", "", ""},
      {"codif with decimals", R"({"codif": 20.5, "codif_socio": 101, "cpf": "1"})", kJson, 400,
       "[" + kNotWhole + "]", "", ""},
      {"codif as text with decimals", R"({"codif": "20.0", "codif_socio": 101, "cpf": "1"})", kJson,
       400, "[" + kNotWhole + "]", "", ""},
      {"codif beyond an integer", R"({"codif": "99999999999", "codif_socio": 101, "cpf": "1"})",
       kJson, 400, "[" + kNotWhole + "]", "", ""},
      {"both codes not numbers", R"({"codif": "x", "codif_socio": true, "cpf": "1"})", kJson, 400,
       "[" + kNotWhole +
           R"(,{"field":"CODIF_SOCIO","error":"O campo CODIF_SOCIO deve ser um número inteiro."}])",
       "", ""},
      {"cpf an object", R"({"codif": 20, "codif_socio": 101, "cpf": {}})", kJson, 400,
       "[" + kBadCPF + "]", "", ""},
      {"cpf an array", R"({"codif": 20, "codif_socio": 101, "cpf": ["1"]})", kJson, 400,
       "[" + kBadCPF + "]", "", ""},
      {"cpf a boolean", R"({"CPF": true, "codif": 20, "codif_socio": 101})", kJson, 400,
       "[" + kBadCPF + "]", "", ""},
      {"cpf with decimals", R"({"codif": 20, "codif_socio": 101, "cpf": 1.5})", kJson, 400,
       "[" + kBadCPF + "]", "", ""},
      {"cpf with an exponent", R"({"codif": 20, "codif_socio": 101, "cpf": 1e3})", kJson, 400,
       "[" + kBadCPF + "]", "", ""},
      {"cpf beyond a 64-bit number",
       R"({"codif": 20, "codif_socio": 101, "cpf": 99999999999999999999})", kJson, 400,
       "[" + kBadCPF + "]", "", ""},
      {"cpf with a NUL", R"({"codif": 20, "codif_socio": 101, "cpf": "123\u00004"})", kJson, 400,
       "[" + kBadCPF + "]", "", ""},
      {"cpf with a line break", R"({"codif": 20, "codif_socio": 101, "cpf": "123\n4"})", kJson, 400,
       "[" + kBadCPF + "]", "", ""},
      {"cpf with a C1 control", R"({"codif": 20, "codif_socio": 101, "cpf": "123\u0085"})", kJson,
       400, "[" + kBadCPF + "]", "", ""},
      {"codif and cpf refused together", R"({"codif": "x", "codif_socio": 101, "cpf": false})",
       kJson, 400, "[" + kNotWhole + "," + kBadCPF + "]", "", ""},
      {"a missing value goes first", R"({"codif": "abc", "codif_socio": 101})", kJson, 500,
       R"({"error":"Field 'CPF' must have a value"})", "", ""},
      {"duplicate", R"({"codif": 10, "codif_socio": 101, "cpf": "11122233344"})", kJson, 400, "",
       "UNQ_DESFOR_AUT_APP", ""},
      {"unknown company", R"({"codif": 555, "codif_socio": 101, "cpf": "1"})", kJson, 400, "",
       "FOREIGN KEY", ""},
      {"cpf too long", R"({"codif": 20, "codif_socio": 101, "cpf": "1234567890123"})", kJson, 400,
       "", R"(Dynamic SQL Error\n-SQL error code = -303\n-arithmetic exception)", ""},
      {"an array", "[1, 2]", kJson, 500, R"({"error":"Invalid class typecast"})", "", ""},
      {"a text", R"("codif")", kJson, 500, R"({"error":"Invalid class typecast"})", "", ""},
      {"invalid JSON declared as JSON", "{bad", kJson, 400, "Invalid JSON", "", ""},
      {"invalid JSON not declared", "{bad", kText, 400, R"({"error":"Invalid JSON"})", "", ""},
      {"no body", "", kText, 400, R"({"error":"Invalid JSON"})", "", ""},
      // The body is read before the database is chosen.
      {"invalid JSON, no year", "{bad", kText, 400, R"({"error":"Invalid JSON"})", "", "", ""},
      {"not an object, no year", "[]", kJson, 500, R"({"error":"Invalid class typecast"})", "", "",
       ""},
      {"no year", R"({"codif": 20, "codif_socio": 101, "cpf": "12312312312"})", kJson, 500,
       R"({"error":"Informe o exercício para se conectar no banco de dados!"})", "", "", ""},
  };
  // Taken once for all cases, which holds only because each stored row is deleted before the next
  // case runs.
  const std::int64_t rows = Count();
  for (const auto& c : cases) {
    const auto answer = Fixture->Send("POST", std::string(kRoute) + c.Query, c.Body,
                                      {{"Content-Type", c.ContentType}});
    EXPECT_EQ(answer.Status, c.Status) << c.Name << ": " << answer.Body;
    if (c.Refusal.empty()) {
      EXPECT_EQ(answer.Body, c.Answer) << c.Name;
    } else {
      // One message, the database's.
      ASSERT_TRUE(answer.Json.is_array() && answer.Json.as_array().size() == 1) << answer.Body;
      // The assertion above has proved that there is exactly one element, so taking the first is
      // valid.
      const auto& message = answer.Json.as_array()[0].as_object();
      EXPECT_EQ(message.size(), 1u) << c.Name << ": " << answer.Body;
      // Searched in the raw body rather than the parsed value, so Refusal must be written as JSON
      // escapes it: a line break is a backslash and an n.
      EXPECT_NE(answer.Body.find(c.Refusal), std::string::npos) << c.Name << ": " << answer.Body;
    }
    if (c.Stored.empty()) {
      EXPECT_EQ(Count(), rows) << c.Name;
    } else {
      // Two counts are needed: this one proves that the values went to the right columns, the next
      // that nothing else was added.
      EXPECT_EQ(Count(c.Stored), 1) << c.Name;
      EXPECT_EQ(Count(), rows + 1) << c.Name;
      // Left in place, the row would make the next successful case a duplicate under the unique
      // constraint and put the total one too high.
      Bed().Exec(2044, "delete from DESFOR_AUT_APP where " + c.Stored);
    }
  }
}

// The CPF is matched as text, exactly as stored. A value too long for the column is refused on
// insert but here simply matches nothing, and matching nothing is still a 204.
TEST_F(AutorizadosRoutes, DeleteRemovesTheRowWithTheThreeValuesAsStored) {
  const std::string kRow = "CODIF = 20 and CODIF_SOCIO = 102 and CPF = '44433322211'";
  const struct {
    const char* Name;
    const char* Path;
    int Status;
    // Kept apart from Status because 204 does not tell whether a row was removed.
    bool Removed;
  } cases[] = {
      {"present", "/20/102/44433322211", 204, true},
      {"absent", "/20/102/00000000000", 204, false},
      {"other punctuation", "/20/102/444333222-11", 204, false},
      {"longer than the column", "/20/102/444.333.222-11", 204, false},
      {"other partner", "/20/101/44433322211", 204, false},
      {"non-numeric code", "/abc/102/44433322211", 500, false},
  };
  for (const auto& c : cases) {
    // Every case gets a fresh row, as the first one deletes it and the others must prove that they
    // leave it alone.
    Bed().Exec(2044,
               "insert into DESFOR_AUT_APP (CODIF, CODIF_SOCIO, CPF) values (20, 102, "
               "'44433322211')");
    // Counted after the insert, so the new row is included: with the three rows of the bed it is
    // 4, and a real removal leaves 3.
    const std::int64_t rows = Count();
    const auto answer = Fixture->Send("DELETE", std::string(kRoute) + c.Path + kYear);
    EXPECT_EQ(answer.Status, c.Status) << c.Name << ": " << answer.Body;
    if (c.Status == 204) {
      EXPECT_EQ(answer.Body, "") << c.Name;
    } else {
      // The database's own message.
      EXPECT_NE(answer.Body.find("conversion error"), std::string::npos) << answer.Body;
    }
    EXPECT_EQ(Count(kRow), c.Removed ? 0 : 1) << c.Name;
    EXPECT_EQ(Count(), rows - (c.Removed ? 1 : 0)) << c.Name;
    // Removes the row where the route left it, and does nothing after the "present" case;
    // otherwise the next insert would be a duplicate.
    Bed().Exec(2044, "delete from DESFOR_AUT_APP where " + kRow);
  }
}

// A double click or a retrying proxy: simultaneous removals of one row all succeed, as a removal
// of a row that is already gone does, and touch nothing else.
TEST_F(AutorizadosRoutes, SimultaneousDeletesOfOneRowAllAnswerNoContent) {
  constexpr int kCallers = 8;
  constexpr int kRounds = 10;
  const std::string kRow = "CODIF = 20 and CODIF_SOCIO = 102 and CPF = '44433322211'";
  const std::string kTarget = std::string(kRoute) + "/20/102/44433322211" + kYear;
  // Taken before any round inserts its row, so it is also the total expected after each round.
  const std::int64_t others = Count();
  for (int round = 0; round < kRounds; ++round) {
    Bed().Exec(2044,
               "insert into DESFOR_AUT_APP (CODIF, CODIF_SOCIO, CPF) values (20, 102, "
               "'44433322211')");
    // Holds each thread until all eight have arrived and then frees them together. Without it the
    // first request could finish before the last thread starts, and the removals would not
    // overlap.
    std::barrier start(kCallers);
    // Sized in advance so that each thread writes its own element; no element moves and no lock is
    // needed.
    std::vector<TAnswer> answers(kCallers);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
      callers.emplace_back([&, i] {
        // The index is captured by value because the loop changes it while threads run; the rest
        // is captured by reference and outlives them, as they are joined within the round.
        start.arrive_and_wait();
        answers[i] = Fixture->Send("DELETE", kTarget);
      });
    // Joining comes before the answers are read: it makes every write visible and keeps the
    // barrier alive until the last thread has left it.
    for (auto& caller : callers) caller.join();
    for (const TAnswer& answer : answers) {
      EXPECT_EQ(answer.Status, 204) << "round " << round << ": " << answer.Body;
      EXPECT_EQ(answer.Body, "") << "round " << round;
    }
    EXPECT_EQ(Count(kRow), 0) << "round " << round;
    EXPECT_EQ(Count(), others) << "round " << round;
  }
  // The total alone could hide a wrong row being removed, so each row of the bed is checked by
  // value. The second shares company and partner with the deleted one and differs only in its CPF.
  for (const char* kept : {"CODIF = 10 and CODIF_SOCIO = 101 and CPF = '11122233344'",
                           "CODIF = 20 and CODIF_SOCIO = 102 and CPF = '55566677788'",
                           "CODIF = 10 and CODIF_SOCIO = 999 and CPF = '99988877766'"})
    EXPECT_EQ(Count(kept), 1) << kept;
}

TEST_F(AutorizadosRoutes, ConnectionErrors) {
  Fixture->ExpectErrors(ConnectionErrorCases(kRoute));
  // The path is valid and would answer 204 with a year, so the missing year is the only reason for
  // this error.
  const auto answer = Fixture->Send("DELETE", std::string(kRoute) + "/20/102/44433322211");
  EXPECT_EQ(answer.Status, 500);
  EXPECT_EQ(answer.Body, R"({"error":"Informe o exercício para se conectar no banco de dados!"})");
}

}  // namespace
}  // namespace vorn::test

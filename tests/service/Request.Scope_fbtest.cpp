// A request's scope on a real accounting database: its connection step, and the generic insert
// with its messages-not-exceptions rule.

#include "Db.Connection.h"
#include "FbTestBed.h"
#include "Request.Scope.h"
#include "Resource.Insert.h"
#include "TestSources.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <memory>
#include <vector>

namespace vorn::test {
namespace {

// The year is also written out in the pool name "VORN_Pooled_2042" and in the "2042" texts given
// to Context, so all of them must change together.
constexpr int kYear = 2042;

using platform::TFieldType;

// An insert dataset on the authorized-employee table, with an identity column the insert must not
// write.
const TQueryDesign kCadastros{
    "qryCadastros",
    {"select A.PK_DESFOR_AUT_APP, A.CODIF, A.CODIF_SOCIO, A.CPF", "from DESFOR_AUT_APP A  "},
    {
        {"PK_DESFOR_AUT_APP", TFieldType::ftLargeint, 0, "PK_DESFOR_AUT_APP", false, false, false,
         true},
        {"CODIF", TFieldType::ftInteger, 0, "CODIF", true, true},
        {"CODIF_SOCIO", TFieldType::ftInteger, 0, "CODIF_SOCIO", true, true},
        {"CPF", TFieldType::ftString, 12, "CPF", true, true},
    }};

const TDesigns kDesigns{&kCadastros};

// The scope of one request and the insert of a route that stores kCadastros rows.
class TTestService {
 public:
  // Building the scope already connects: TheConnectionErrorGoesThrough gets its exception from
  // this constructor, without a call to Connection().
  explicit TTestService(platform::THttpRequest& ARequest)
      : FScope(ARequest, kDesigns, TestSources()) {}

  // Each call starts with an empty envelope, so messages of one insert do not carry over to the
  // next. A refusal by the database comes back in the envelope, while a missing required value
  // leaves as an exception.
  TMessageEnvelope Append(const std::string& AJson) {
    TMessageEnvelope envelope;
    // InsertFromJson makes the statement and hands it to the callback, which runs it on the
    // scope's own connection. That is the connection GetConnection returns, so a transaction
    // started there also covers the insert.
    InsertFromJson(
        kCadastros, boost::json::parse(AJson).as_object(), envelope, {},
        [this](const platform::TStatement& AInsert) { StoreRecord(FScope.Connection(), AInsert); });
    return envelope;
  }
  platform::TDbConnection& GetConnection() { return FScope.Connection(); }

 private:
  TRequestScope FScope;
};

// One database serves the whole suite, and each test starts with an empty DESFOR_AUT_APP.
class ServiceBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a server Bed stays null, and SetUp then skips each test.
    if (!test::FbTestBed::Available()) return;
    // The pool goes first so that the tests' connections are opened after the bed has made its
    // database, not reused from before.
    test::TestSources().Pools.Remove("VORN_Pooled_2042");
    Bed = std::make_unique<test::FbTestBed>(std::vector<int>{kYear});
    // These are the rows that CODIF and CODIF_SOCIO refer to in the bodies below. Code 555, used
    // for the bad reference, is deliberately not among them.
    Bed->Exec(kYear,
              "insert into DESFOR (CODIF, NOME) values (100, 'EMPRESA');"
              "insert into DESFOR (CODIF, NOME) values (101, 'SOCIO')");
  }
  static void TearDownTestSuite() {
    // The pool is removed before the bed, so that idle connections are not kept on a database
    // whose bed is being destroyed.
    test::TestSources().Pools.Remove("VORN_Pooled_2042");
    Bed.reset();
  }
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so the delete below is not reached with a null Bed.
    if (!Bed) GTEST_SKIP() << "no Firebird test server";
    Bed->Exec(kYear, "delete from DESFOR_AUT_APP");
  }

  // A request for exercicio=AYear, with a token payload when given.
  static platform::THttpRequest& Context(const std::string& AYear, const char* APayload = nullptr) {
    // The list owns the requests because callers get only a reference, and a service may outlive
    // the expression that made its request. Holding them by pointer keeps each address valid when
    // the vector grows.
    Requests.push_back(std::make_unique<platform::THttpRequest>());
    auto& request = *Requests.back();
    request.Method = "GET";
    // An empty AYear leaves the parameter out altogether instead of sending it blank.
    if (!AYear.empty()) request.QueryParams.emplace_back("exercicio", AYear);
    if (APayload)
      request.Session =
          std::make_shared<const boost::json::object>(boost::json::parse(APayload).as_object());
    return request;
  }

  // The count is read as a 64-bit integer; std::get throws if the value holds another type.
  static std::int64_t Rows() {
    return std::get<std::int64_t>(Bed->Scalar(kYear, "select count(*) from DESFOR_AUT_APP"));
  }

  static inline std::unique_ptr<test::FbTestBed> Bed;
  static inline std::vector<std::unique_ptr<platform::THttpRequest>> Requests;
};

// The bed is made for 2042 alone, so a scope that followed the token's 2023 would look for a
// database the bed does not provide.
TEST_F(ServiceBase, TheScopeIsConnectedToTheYearOfTheQuery) {
  // The token's "x-exercicio" does not choose the database.
  auto withToken = std::make_unique<TTestService>(Context("2042", R"({"x-exercicio": 2023})"));
  EXPECT_TRUE(withToken->GetConnection().Connected());
}

TEST_F(ServiceBase, TheConnectionErrorGoesThrough) {
  try {
    std::make_unique<TTestService>(Context(""));
    // FAIL records the failure and returns from the test, so the handler below sees only what the
    // constructor threw.
    FAIL() << "a request without exercicio was connected";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Informe o exercício para se conectar no banco de dados!");
  }
}

TEST_F(ServiceBase, GenericInsertStoresTheRecordAndLeavesGeneratedValuesAlone) {
  auto service = std::make_unique<TTestService>(Context("2042"));
  // Members match fields whatever their case, the text "101" is stored in an integer column, and a
  // member without a field is ignored.
  auto response = service->Append(
      R"({"PK_DESFOR_AUT_APP": 999, "codif": 100, "CODIF_SOCIO": "101", "cpf": "12345678901",
          "unknown": 1})");
  EXPECT_FALSE(response.HasMessages()) << response.ToString();
  EXPECT_EQ(Rows(), 1);
  // The identity column took its generated value, not the 999 of the body.
  EXPECT_NE(Bed->Scalar(kYear, "select PK_DESFOR_AUT_APP from DESFOR_AUT_APP"),
            platform::TValue(std::int64_t{999}));
  // The same service inserts again, which shows its connection stays usable after a store. The CPF
  // must differ from the first one, or the unique constraint would refuse the row.
  EXPECT_FALSE(service->Append(R"({"codif": 100, "codif_socio": 101, "cpf": "2"})").HasMessages());
  EXPECT_EQ(Rows(), 2);
}

TEST_F(ServiceBase, GenericInsertLeavesTheFieldsTheBodyLacksToTheirDefaults) {
  // DTA_INCLUSAO is not a required field here, so both a missing member and a null one get past
  // the check for required values.
  const TQueryDesign withDate{
      "qryCadastros",
      {"select A.CODIF, A.CODIF_SOCIO, A.CPF, A.DTA_INCLUSAO", "from DESFOR_AUT_APP A"},
      {
          {"CODIF", TFieldType::ftInteger, 0, "CODIF", true, true},
          {"CODIF_SOCIO", TFieldType::ftInteger, 0, "CODIF_SOCIO", true, true},
          {"CPF", TFieldType::ftString, 12, "CPF", true, true},
          {"DTA_INCLUSAO", TFieldType::ftDateTime, 0, "DTA_INCLUSAO"},
      }};
  // The service lends only its connection here: withDate is not in kDesigns and goes straight to
  // InsertFromJson.
  TTestService service(Context("2042"));
  const auto store = [&](const platform::TStatement& AInsert) {
    StoreRecord(service.GetConnection(), AInsert);
  };
  // Both inserts report into this envelope, so the one check after them covers both.
  TMessageEnvelope envelope;
  InsertFromJson(
      withDate, boost::json::parse(R"({"codif": 100, "codif_socio": 101, "cpf": "3"})").as_object(),
      envelope, {}, store);
  InsertFromJson(
      withDate,
      boost::json::parse(R"({"codif": 100, "codif_socio": 101, "cpf": "4", "dta_inclusao": null})")
          .as_object(),
      envelope, {}, store);
  EXPECT_FALSE(envelope.HasMessages()) << envelope.ToString();
  // The column's default when the body has no member, null when the member says so.
  EXPECT_EQ(
      std::get<std::int64_t>(Bed->Scalar(kYear,
                                         "select count(*) from DESFOR_AUT_APP where CPF = '3' and "
                                         "DTA_INCLUSAO is not null")),
      1);
  EXPECT_EQ(
      std::get<std::int64_t>(Bed->Scalar(kYear,
                                         "select count(*) from DESFOR_AUT_APP where CPF = '4' and "
                                         "DTA_INCLUSAO is null")),
      1);
}

TEST_F(ServiceBase, GenericInsertReturnsTheDatabaseRefusalAsAMessage) {
  auto service = std::make_unique<TTestService>(Context("2042"));
  ASSERT_FALSE(service->Append(R"({"codif": 100, "codif_socio": 101, "cpf": "1"})").HasMessages());
  // The repeat comes from a second scope while the first service is still alive, so the first row
  // must already be stored for the constraint to name it.
  auto duplicate = std::make_unique<TTestService>(Context("2042"))
                       ->Append(R"({"codif": 100, "codif_socio": 101, "cpf": "1"})");
  ASSERT_TRUE(duplicate.HasMessages());
  EXPECT_NE(duplicate.ToString().find("UNQ_DESFOR_AUT_APP"), std::string::npos)
      << duplicate.ToString();
  auto badReference = std::make_unique<TTestService>(Context("2042"))
                          ->Append(R"({"codif": 555, "codif_socio": 101, "cpf": "9"})");
  EXPECT_TRUE(badReference.HasMessages());
  // Only the first row remains; neither refused insert left anything behind.
  EXPECT_EQ(Rows(), 1);
}

// A member that is absent, null or an empty text counts as no value for a required field.
// ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining bodies.
TEST_F(ServiceBase, GenericInsertRaisesForAMissingRequiredValueBeforeTheDatabase) {
  auto service = std::make_unique<TTestService>(Context("2042"));
  for (const char* body : {R"({"codif": 100, "codif_socio": 101})",
                           R"({"codif": 100, "codif_socio": 101, "cpf": null})",
                           R"({"codif": 100, "codif_socio": 101, "cpf": ""})"}) {
    try {
      service->Append(body);
      ADD_FAILURE() << body;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Field 'CPF' must have a value") << body;
    }
  }
  EXPECT_EQ(Rows(), 0);
}

// The first insert succeeds and the second breaks the unique constraint, and the transaction must
// be open after each. The final rollback then takes the first row away: a count of 1 would mean
// that the insert had committed it by itself.
TEST_F(ServiceBase, ACallersTransactionIsNeitherCommittedNorRolledBack) {
  auto service = std::make_unique<TTestService>(Context("2042"));
  auto& connection = service->GetConnection();
  connection.StartTransaction();
  EXPECT_FALSE(service->Append(R"({"codif": 100, "codif_socio": 101, "cpf": "7"})").HasMessages());
  EXPECT_TRUE(connection.InTransaction());
  EXPECT_TRUE(service->Append(R"({"codif": 100, "codif_socio": 101, "cpf": "7"})").HasMessages());
  EXPECT_TRUE(connection.InTransaction());
  connection.Rollback();
  EXPECT_EQ(Rows(), 0);
}

}  // namespace
}  // namespace vorn::test

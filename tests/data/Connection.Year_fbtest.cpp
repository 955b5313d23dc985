/*
 * Runs year and dictionary connections against a real Firebird server, and is skipped where none
 * is configured. Each test gets its own bed with a 2024 database, while the pool manager in the
 * test sources is shared by the whole process. A request for a year registers a definition named
 * after it, later requests reuse that definition, and a year without data must leave none. Tests
 * therefore compare definition counts before and after, and the teardown removes the names they
 * may have registered.
 */
#include "Connection.Definition.h"
#include "Connection.Year.h"
#include "Db.Cursor.h"
#include "FbTestBed.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include <filesystem>
#include <memory>
#include <thread>

namespace vorn::test {
namespace {

using platform::TDbConnectionManager;

// The closing blank is part of the message, since the tests append the year directly to it.
const std::string kNoData =
    "Erro ao se conectar com o banco de dados do VORN. Não existem dados para o exercício de ";

class ConnectToYearTest : public ::testing::Test {
 protected:
  // Skipping returns before the bed is created, so Bed stays null; the test body does not run and
  // TearDown must not use it.
  void SetUp() override {
    if (!test::FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
    Bed = std::make_unique<test::FbTestBed>(std::vector<int>{2024});
  }
  void TearDown() override {
    // Definitions live as long as the process: drop the ones naming this bed's files.
    for (const auto* name : {"VORN_Pooled_2024", "VORN_Pooled_2031", "VORN_Pooled_2025",
                             "VORN_Pooled_20a4", "VORN_Pooled_", "CONTROLE_FLUXO_POOLED", "OUTRO"})
      test::TestSources().Pools.Remove(name);
  }

  // Returns the message of a failed connection, or an empty string on success. The connection is
  // local, so it is given up on return and a caller learns only the outcome.
  static std::string ErrorOf(const std::map<std::string, std::string>& AParams) {
    platform::TDbConnection connection;
    try {
      ConnectToYear(test::TestSources(), connection, AParams);
    } catch (const std::exception& e) {
      EXPECT_FALSE(connection.Connected());
      return e.what();
    }
    return "";
  }

  std::unique_ptr<test::FbTestBed> Bed;
};

TEST_F(ConnectToYearTest, RequestsForOneYearShareOneDefinitionReadOnce) {
  std::vector<std::thread> requests;
  std::vector<std::string> errors(4);
  for (std::size_t i = 0; i < errors.size(); ++i)
    requests.emplace_back([&, i] { errors[i] = ErrorOf({{"exercicio", "2024"}}); });
  // Each thread writes its own element of the vector, so no lock is needed, but the results may be
  // read only after all joins.
  for (auto& request : requests) request.join();
  for (const auto& error : errors) EXPECT_EQ(error, "");

  const auto def = test::TestSources().Pools.Find("VORN_Pooled_2024");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->Params.Database, Bed->AccountingFile(2024));
  EXPECT_EQ(def->Params.CharacterSet, "WIN1252");

  // The settings file is not read again for a registered year.
  std::filesystem::remove(Bed->SettingsPath());
  platform::TDbConnection connection;
  ConnectToYear(test::TestSources(), connection, {{"exercicio", "2024"}});
  platform::TCursorSpec spec;
  // The accented word must come back unchanged through a connection whose character set is
  // WIN1252.
  spec.Statement.Text = "select 'Ação' from rdb$database";
  const platform::TCursor cursor(connection, spec);
  EXPECT_EQ(cursor.Value(0), platform::TValue{std::string("Ação")});
  // ... while a year not yet registered needs it, and nothing is registered for it.
  const auto count = test::TestSources().Pools.Count();
  EXPECT_NE(ErrorOf({{"exercicio", "2025"}}).find("not found"), std::string::npos);
  EXPECT_FALSE(test::TestSources().Pools.IsDefined("VORN_Pooled_2025"));
  EXPECT_EQ(test::TestSources().Pools.Count(), count);
}

TEST_F(ConnectToYearTest, OnlyFourDigitYearsReachTheDatabase) {
  EXPECT_EQ(ErrorOf({}), "Informe o exercício para se conectar no banco de dados!");
  // Parameter names are case-sensitive: "Exercicio" counts as no year at all. An empty value under
  // the right name gets the no-data message instead, as the cases below show.
  EXPECT_EQ(ErrorOf({{"Exercicio", "2024"}}),
            "Informe o exercício para se conectar no banco de dados!");
  const auto& manager = test::TestSources().Pools;
  const auto count = manager.Count();
  const std::pair<std::string, bool> cases[] = {
      {"2024", true},      {"", false},      {"024", false},     {"20245", false},
      {"２０２４", false}, {"2024 ", false}, {" 2024", false},   {"+2024", false},
      {"0x10", false},     {"20a4", false},  {"../2024", false}, {"-202", false},
  };
  // Full-width digits, signs, blanks and path parts must all be refused. For "20245" the message
  // ends in "20245" and no "VORN_Pooled_20245" may exist afterwards.
  for (const auto& [year, accepted] : cases) {
    EXPECT_EQ(ErrorOf({{"exercicio", year}}), accepted ? "" : kNoData + year) << year;
    EXPECT_EQ(manager.IsDefined("VORN_Pooled_" + year), accepted) << year;
  }
  // Of the twelve values only "2024" may add a definition, hence exactly one more than before.
  EXPECT_EQ(manager.Count(), count + 1);
}

TEST_F(ConnectToYearTest, YearsWithoutADatabaseLeaveNoDefinitionBehind) {
  auto& manager = test::TestSources().Pools;
  const auto count = manager.Count();
  std::string firstWrong;
  for (int year = 3000; year < 4000; ++year) {
    const auto error = ErrorOf({{"exercicio", std::to_string(year)}});
    // Only the first unexpected message is kept, so a general failure is reported once and not up
    // to a thousand times.
    if (error != kNoData + std::to_string(year) && firstWrong.empty()) firstWrong = error;
  }
  EXPECT_EQ(firstWrong, "");
  EXPECT_EQ(manager.Count(), count);
  EXPECT_EQ(ErrorOf({{"exercicio", "2024"}}), "");
  EXPECT_EQ(manager.Count(), count + 1);

  // The next request for a year tries afresh: once its database exists, it connects.
  EXPECT_EQ(ErrorOf({{"exercicio", "2031"}}), kNoData + "2031");
  // The failed attempt just above must not be remembered, or the year would stay refused after its
  // database has been added.
  Bed->AddYear(2031);
  EXPECT_EQ(ErrorOf({{"exercicio", "2031"}}), "");
}

TEST_F(ConnectToYearTest, ConcurrentRequestsForAYearWithoutDatabaseAllGetTheNoDataMessage) {
  auto& manager = test::TestSources().Pools;
  const auto count = manager.Count();
  std::vector<std::thread> requests;
  std::vector<std::string> wrong(6);
  for (std::size_t i = 0; i < wrong.size(); ++i)
    requests.emplace_back([&, i] {
      // Six threads make up to 25 attempts each on the same year, and a thread stops at its first
      // wrong message.
      for (int n = 0; n < 25 && wrong[i].empty(); ++n)
        if (const auto error = ErrorOf({{"exercicio", "3031"}}); error != kNoData + "3031")
          wrong[i] = error;
    });
  for (auto& request : requests) request.join();
  for (const auto& error : wrong) EXPECT_EQ(error, "");
  EXPECT_EQ(manager.Count(), count);
}

TEST_F(ConnectToYearTest, ADefinitionThatHasConnectedStaysWhenALaterConnectionFails) {
  Bed->Exec(2024, "create or alter user VORN_PROBE password 'um' using plugin Srp");
  Bed->WriteSettings({{"usuarioVorn", "VORN_PROBE"}, {"senhaVorn", "um"}});
  // Held by pointer so that the test decides when this connection is given up; it has to stay open
  // while the password changes.
  auto first = std::make_unique<platform::TDbConnection>();
  ConnectToYear(test::TestSources(), *first, {{"exercicio", "2024"}});

  // With the pool's one connection in use, the next request opens another, and that fails.
  Bed->Exec(2024, "alter user VORN_PROBE password 'dois' using plugin Srp");
  EXPECT_NE(ErrorOf({{"exercicio", "2024"}}).find("login"), std::string::npos);
  EXPECT_TRUE(test::TestSources().Pools.IsDefined("VORN_Pooled_2024"));

  first.reset();  // back to the pool, where the next request finds it
  // The settings still hold the old password, so success here depends on reusing the session that
  // logged in before the change.
  EXPECT_EQ(ErrorOf({{"exercicio", "2024"}}), "");
  test::TestSources().Pools.Remove("VORN_Pooled_2024");
  Bed->Exec(2024, "drop user VORN_PROBE using plugin Srp");
}

TEST_F(ConnectToYearTest, SettingsVariantsConnect) {
  // A port given as a number is the same port.
  Bed->WriteSettings({{"portaVorn", std::stoi(Bed->Port())}});
  EXPECT_EQ(ErrorOf({{"exercicio", "2024"}}), "");
  // A registered year does not read the settings again, so its definition must go before the next
  // variant can take effect.
  test::TestSources().Pools.Remove("VORN_Pooled_2024");

  // Without user and password the built-in defaults apply.
  Bed->Exec(2024, "create or alter user WKVNLXG3 password 'mulk' using plugin Srp");
  // Null values count as not given. The default user must already exist on the server, which is
  // why it is created first.
  Bed->WriteSettings({{"usuarioVorn", nullptr}, {"senhaVorn", nullptr}});
  EXPECT_EQ(ErrorOf({{"exercicio", "2024"}}), "");
  EXPECT_EQ(test::TestSources().Pools.Find("VORN_Pooled_2024")->Params.User, "WKVNLXG3");
  Bed->Exec(2024, "drop user WKVNLXG3 using plugin Srp");

  // Wrong credentials: the client's own message passes unchanged.
  test::TestSources().Pools.Remove("VORN_Pooled_2024");
  Bed->WriteSettings({{"senhaVorn", "wrong"}});
  EXPECT_NE(ErrorOf({{"exercicio", "2024"}}).find("login"), std::string::npos);
}

TEST_F(ConnectToYearTest, TheDictionaryDefinitionIsNamedUnlessGivenAName) {
  // A name made only of blanks is treated like an empty one, and both fall back to the standard
  // definition name.
  for (const std::string name : {"", "   "}) {
    auto connection = NewFluxoConnection(test::TestSources(), name);
    EXPECT_EQ(connection->ConnectionDefName(), "CONTROLE_FLUXO_POOLED");
    connection->Open();
    platform::TCursorSpec spec;
    // This asks for the default character set of the database itself; the client's character set
    // is checked on the definition further down.
    spec.Statement.Text = "select rdb$character_set_name from rdb$database";
    const platform::TCursor cursor(*connection, spec);
    EXPECT_EQ(cursor.Value(0), platform::TValue{std::string("UTF8")});
  }
  // A given name is used as it is and returned, and the standard definition must still be found
  // beside it.
  EXPECT_EQ(DefineFluxo(test::TestSources(), "OUTRO"), "OUTRO");
  const auto def = test::TestSources().Pools.Find("CONTROLE_FLUXO_POOLED");
  EXPECT_EQ(def->Params.CharacterSet, "utf8");
  EXPECT_EQ(def->Params.Dialect, 3);
}

}  // namespace
}  // namespace vorn::test

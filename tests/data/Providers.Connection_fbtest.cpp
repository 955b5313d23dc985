#include "Connection.Factory.h"
#include "Db.Query.h"
#include "FbTestBed.h"
#include "Providers.Connection.h"

#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include <filesystem>
#include <memory>
#include <thread>

namespace vorn::test {
namespace {

using platform::TDbConnectionManager;

const std::string kNoData =
    "Erro ao se conectar com o banco de dados do VORN. Não existem dados para o exercício de ";

class TProviderConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
    Bed = std::make_unique<test::FbTestBed>(std::vector<int>{2024});
  }
  void TearDown() override {
    // Definitions live as long as the process: drop the ones naming this bed's files.
    for (const auto* name : {"VORN_Pooled_2024", "VORN_Pooled_2031", "VORN_Pooled_2025",
                             "VORN_Pooled_20a4", "VORN_Pooled_", "CONTROLE_FLUXO_POOLED", "OUTRO"})
      TDbConnectionManager::Instance().Remove(name);
  }

  static std::string ErrorOf(const std::map<std::string, std::string>& AParams) {
    TProviderConnection provider;
    try {
      provider.EstabelecerConexao(AParams);
    } catch (const std::exception& e) {
      EXPECT_FALSE(provider.Connection.Connected());
      return e.what();
    }
    return "";
  }

  std::unique_ptr<test::FbTestBed> Bed;
};

TEST_F(TProviderConnectionTest, RequestsForOneYearShareOneDefinitionReadOnce) {
  std::vector<std::thread> requests;
  std::vector<std::string> errors(4);
  for (std::size_t i = 0; i < errors.size(); ++i)
    requests.emplace_back([&, i] { errors[i] = ErrorOf({{"exercicio", "2024"}}); });
  for (auto& request : requests) request.join();
  for (const auto& error : errors) EXPECT_EQ(error, "");

  const auto def = TDbConnectionManager::Instance().Find("VORN_Pooled_2024");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->Param("Database"), Bed->AccountingFile(2024));
  EXPECT_EQ(def->Param("CharacterSet"), "WIN1252");

  // The settings file is not read again for a registered year.
  std::filesystem::remove(Bed->SettingsPath());
  TProviderConnection provider;
  provider.EstabelecerConexao({{"exercicio", "2024"}});
  platform::TQuery query;
  query.Connection(&provider.Connection).SQL({"select 'Ação' from rdb$database"});
  query.Open();
  EXPECT_EQ(query.Value(0), platform::TValue{std::string("Ação")});
  // ... while a year not yet registered needs it, and nothing is registered for it.
  EXPECT_NE(ErrorOf({{"exercicio", "2025"}}).find("not found"), std::string::npos);
  EXPECT_FALSE(TDbConnectionManager::Instance().IsDefined("VORN_Pooled_2025"));
}

TEST_F(TProviderConnectionTest, RefusedYearsGetTheNoDataMessageAndRegisterNothing) {
  EXPECT_EQ(ErrorOf({}), "Informe o exercício para se conectar no banco de dados!");
  EXPECT_EQ(ErrorOf({{"Exercicio", "2024"}}),
            "Informe o exercício para se conectar no banco de dados!");
  for (const std::string year : {"20a4", "", "../2024", " 2024"}) {
    EXPECT_EQ(ErrorOf({{"exercicio", year}}), kNoData + year);
    EXPECT_FALSE(TDbConnectionManager::Instance().IsDefined("VORN_Pooled_" + year)) << year;
  }
  EXPECT_EQ(ErrorOf({{"exercicio", "2031"}}), kNoData + "2031");
}

TEST_F(TProviderConnectionTest, SettingsVariantsConnect) {
  // A port given as a number is the same port.
  Bed->WriteSettings({{"portaVorn", std::stoi(Bed->Port())}});
  EXPECT_EQ(ErrorOf({{"exercicio", "2024"}}), "");
  TDbConnectionManager::Instance().Remove("VORN_Pooled_2024");

  // Without user and password the built-in defaults apply.
  Bed->Exec(2024, "create or alter user WKVNLXG3 password 'mulk' using plugin Srp");
  Bed->WriteSettings({{"usuarioVorn", nullptr}, {"senhaVorn", nullptr}});
  EXPECT_EQ(ErrorOf({{"exercicio", "2024"}}), "");
  EXPECT_EQ(TDbConnectionManager::Instance().Find("VORN_Pooled_2024")->Param("User_Name"),
            "WKVNLXG3");
  Bed->Exec(2024, "drop user WKVNLXG3 using plugin Srp");

  // Wrong credentials: the client's own message passes unchanged.
  TDbConnectionManager::Instance().Remove("VORN_Pooled_2024");
  Bed->WriteSettings({{"senhaVorn", "wrong"}});
  EXPECT_NE(ErrorOf({{"exercicio", "2024"}}).find("login"), std::string::npos);
}

TEST_F(TProviderConnectionTest, TheDictionaryDefinitionIsNamedUnlessGivenAName) {
  for (const std::string name : {"", "   "}) {
    auto connection = TConnectionFactory::Fluxo(name)->NewConnection();
    EXPECT_EQ(connection->ConnectionDefName(), "CONTROLE_FLUXO_POOLED");
    connection->Open();
    platform::TQuery query;
    query.Connection(connection.get()).SQL({"select rdb$character_set_name from rdb$database"});
    query.Open();
    EXPECT_EQ(query.Value(0), platform::TValue{std::string("UTF8")});
  }
  EXPECT_EQ(TConnectionFactory::Fluxo("OUTRO")->ConnectionDefName(), "OUTRO");
  const auto def = TDbConnectionManager::Instance().Find("CONTROLE_FLUXO_POOLED");
  EXPECT_EQ(def->Param("CharacterSet"), "utf8");
  EXPECT_EQ(def->Param("SQLDialect"), "");
}

}  // namespace
}  // namespace vorn::test

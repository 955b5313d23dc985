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

const std::string KNoData =
    "Erro ao se conectar com o banco de dados do VORN. Não existem dados para o exercício de ";

class TProviderConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
    Bed = std::make_unique<test::FbTestBed>(std::vector<int>{2024});
  }
  void TearDown() override {
    // Definitions live as long as the process: drop the ones naming this bed's files.
    for (const auto* Name : {"VORN_Pooled_2024", "VORN_Pooled_2031", "VORN_Pooled_2025",
                             "VORN_Pooled_20a4", "VORN_Pooled_", "CONTROLE_FLUXO_POOLED", "OUTRO"})
      TDbConnectionManager::Instance().Remove(Name);
  }

  static std::string ErrorOf(const std::map<std::string, std::string>& AParams) {
    TProviderConnection Provider;
    try {
      Provider.EstabelecerConexao(AParams);
    } catch (const std::exception& E) {
      EXPECT_FALSE(Provider.Connection.Connected());
      return E.what();
    }
    return "";
  }

  std::unique_ptr<test::FbTestBed> Bed;
};

TEST_F(TProviderConnectionTest, RequestsForOneYearShareOneDefinitionReadOnce) {
  std::vector<std::thread> Requests;
  std::vector<std::string> Errors(4);
  for (std::size_t I = 0; I < Errors.size(); ++I)
    Requests.emplace_back([&, I] { Errors[I] = ErrorOf({{"exercicio", "2024"}}); });
  for (auto& Request : Requests) Request.join();
  for (const auto& Error : Errors) EXPECT_EQ(Error, "");

  const auto Def = TDbConnectionManager::Instance().Find("VORN_Pooled_2024");
  ASSERT_NE(Def, nullptr);
  EXPECT_EQ(Def->Param("Database"), Bed->AccountingFile(2024));
  EXPECT_EQ(Def->Param("CharacterSet"), "WIN1252");

  // The settings file is not read again for a registered year.
  std::filesystem::remove(Bed->SettingsPath());
  TProviderConnection Provider;
  Provider.EstabelecerConexao({{"exercicio", "2024"}});
  platform::TQuery Query;
  Query.Connection(&Provider.Connection).SQL({"select 'Ação' from rdb$database"});
  Query.Open();
  EXPECT_EQ(Query.Value(0), platform::TValue{std::string("Ação")});
  // ... while a year not yet registered needs it, and nothing is registered for it.
  EXPECT_NE(ErrorOf({{"exercicio", "2025"}}).find("not found"), std::string::npos);
  EXPECT_FALSE(TDbConnectionManager::Instance().IsDefined("VORN_Pooled_2025"));
}

TEST_F(TProviderConnectionTest, RefusedYearsGetTheNoDataMessageAndRegisterNothing) {
  EXPECT_EQ(ErrorOf({}), "Informe o exercício para se conectar no banco de dados!");
  EXPECT_EQ(ErrorOf({{"Exercicio", "2024"}}),
            "Informe o exercício para se conectar no banco de dados!");
  for (const std::string Year : {"20a4", "", "../2024", " 2024"}) {
    EXPECT_EQ(ErrorOf({{"exercicio", Year}}), KNoData + Year);
    EXPECT_FALSE(TDbConnectionManager::Instance().IsDefined("VORN_Pooled_" + Year)) << Year;
  }
  EXPECT_EQ(ErrorOf({{"exercicio", "2031"}}), KNoData + "2031");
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
  for (const std::string Name : {"", "   "}) {
    auto Connection = TConnectionFactory::Fluxo(Name)->NewConnection();
    EXPECT_EQ(Connection->ConnectionDefName(), "CONTROLE_FLUXO_POOLED");
    Connection->Open();
    platform::TQuery Query;
    Query.Connection(Connection.get()).SQL({"select rdb$character_set_name from rdb$database"});
    Query.Open();
    EXPECT_EQ(Query.Value(0), platform::TValue{std::string("UTF8")});
  }
  EXPECT_EQ(TConnectionFactory::Fluxo("OUTRO")->ConnectionDefName(), "OUTRO");
  const auto Def = TDbConnectionManager::Instance().Find("CONTROLE_FLUXO_POOLED");
  EXPECT_EQ(Def->Param("CharacterSet"), "utf8");
  EXPECT_EQ(Def->Param("SQLDialect"), "");
}

}  // namespace
}  // namespace vorn::test

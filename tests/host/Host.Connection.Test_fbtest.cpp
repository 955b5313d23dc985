#include "Db.Connection.h"
#include "HostStack.h"
#include "TempSettings.h"
#include "TestConnectionRouter.h"
#include "TestSources.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdlib>
#include <filesystem>

namespace vorn::test {
namespace {
namespace fs = std::filesystem;

std::string Env(const char* AName) {
  const char* value = std::getenv(AName);
  return value ? value : "";
}

// One empty database on the private server, and settings whose accounting user can open it.
class TestConnectionFbTest : public ::testing::Test {
 protected:
  std::string FHost = Env("VORN_TEST_FB_HOST"), FPort = Env("VORN_TEST_FB_PORT"),
              FPassword = Env("VORN_TEST_FB_PASSWORD");
  fs::path FFile;
  TTempSettings FSettings;
  TTestConnectionRouter FRouter;

  void SetUp() override {
    if (FHost.empty() || Env("VORN_TEST_FB_DATA").empty()) GTEST_SKIP() << "no Firebird server";
    FFile =
        fs::path(Env("VORN_TEST_FB_DATA")) / ("testconn-" + std::to_string(::getpid()) + ".fdb");
    fs::create_directories(FFile.parent_path());
    fs::remove(FFile);
    platform::CreateDatabase(*TestSources().Pools.Client(),
                             "create database '" + FHost + "/" + FPort + ":" + FFile.string() +
                                 "' user 'SYSDBA' password '" + FPassword +
                                 "' default character set WIN1252");
    WriteSettings(FHost, FPassword);
  }
  void TearDown() override {
    if (!FFile.empty()) fs::remove(FFile);
  }
  void WriteSettings(const std::string& AServer, const std::string& APassword) {
    FSettings.Write(boost::json::serialize(boost::json::object{
        {"servidorVorn", AServer}, {"usuarioVorn", "SYSDBA"}, {"senhaVorn", APassword}}));
  }
  std::string Body(const std::string& ADatabase, bool APortAsNumber = false) const {
    boost::json::object body{{"server", FHost}, {"database", ADatabase}};
    if (APortAsNumber)
      body["port"] = std::stoi(FPort);
    else
      body["port"] = FPort;
    return boost::json::serialize(body);
  }
};

TEST_F(TestConnectionFbTest, ReachableDatabaseAnswers204) {
  for (bool portAsNumber : {false, true}) {
    auto answer = FRouter.Post(Body(FFile.string(), portAsNumber));
    EXPECT_EQ(answer.Status, 204) << answer.Body;
    EXPECT_TRUE(answer.Body.empty());
  }
}

TEST_F(TestConnectionFbTest, FailedConnectionsAnswer500WithTheClientsMessage) {
  auto missing = FRouter.Post(Body(FFile.string() + ".missing"));
  EXPECT_EQ(missing.Status, 500);
  EXPECT_NE(boost::json::parse(missing.Body).at("error").as_string().find("open"),
            boost::json::string::npos)
      << missing.Body;

  WriteSettings(FHost, FPassword + "-wrong");
  auto refused = FRouter.Post(Body(FFile.string()));
  EXPECT_EQ(refused.Status, 500);
  EXPECT_FALSE(boost::json::parse(refused.Body).at("error").as_string().empty());
}

TEST_F(TestConnectionFbTest, ThroughThePipelineWithAConfirmedToken) {
  THostStack host;
  const platform::THeaderList headers = {THostStack::Bearer(),
                                         {"Content-Type", "application/json"}};
  auto connected = host.Send("POST", "/api/vorn/test/connection", headers, Body(FFile.string()));
  EXPECT_EQ(connected.Status, 204) << connected.Body;
  EXPECT_TRUE(connected.Body.empty());

  auto elsewhere = host.Send("POST", "/api/vorn/test/connection", headers,
                             R"({"server": "203.0.113.7", "port": "3050", "database": "/x.fdb"})");
  EXPECT_EQ(elsewhere.Status, 403);
  EXPECT_EQ(boost::json::parse(elsewhere.Body).at("error"),
            "Servidor não permitido para o teste de conexão: 203.0.113.7");
  EXPECT_EQ(host.Auth.Calls().size(), 2u);
}

}  // namespace
}  // namespace vorn::test

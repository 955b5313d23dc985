/*
 * Drives the connection-test route with bodies it must turn down, and pins the status and error
 * text of the answers. The route tests put a settings file in place with TTempSettings, post to a
 * TTestConnectionRouter and read the message with ErrorOf. A missing member answers 500 and names
 * it, while a server the settings do not name answers 403. The last test takes the list of allowed
 * servers straight from parsed settings, with no router.
 */
#include "AuthStandIn.h"
#include "Host.Connection.Test.h"
#include "TempSettings.h"
#include "TestConnectionRouter.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace vorn::test {
namespace {

// Throws when the body is not JSON or has no "error" string, which fails the calling test as well.
std::string ErrorOf(const platform::THttpResponse& AResponse) {
  return std::string(boost::json::parse(AResponse.Body).at("error").as_string());
}

TEST(ConnectionTest, MissingMembersAreNamed) {
  TTempSettings settings(R"({"servidorVorn": "127.0.0.1"})");
  TTestConnectionRouter router;
  const std::pair<std::string, std::string> cases[] = {
      {R"({"port": "3050", "database": "/x.fdb"})", "Value 'server' not found"},
      {R"({"server": "127.0.0.1", "database": "/x.fdb"})", "Value 'port' not found"},
      {R"({"server": "127.0.0.1", "port": 3050})", "Value 'database' not found"},
      {R"({"server": "127.0.0.1", "port": 3050, "database": null})", "Value 'database' not found"},
  };
  for (const auto& [body, message] : cases) {
    auto answer = router.Post(body);
    EXPECT_EQ(answer.Status, 500) << body;
    EXPECT_EQ(ErrorOf(answer), message);
  }
  // Without the JSON content type the body counts as one without members.
  auto undeclared = router.Post(R"({"server": "127.0.0.1"})", "text/plain");
  EXPECT_EQ(undeclared.Status, 500);
  EXPECT_EQ(ErrorOf(undeclared), "Value 'server' not found");
  EXPECT_EQ(router.Post("[1]").Status, 500);
}

TEST(ConnectionTest, ServersTheSettingsDoNotNameAreRefusedWithoutAConnection) {
  // Something listening where a refused connection test would go, counting connections.
  TAuthStandIn listener;
  const std::string port = std::to_string(listener.Port());
  TTempSettings settings;
  TTestConnectionRouter router;
  const std::pair<std::string, std::string> cases[] = {
      {R"({"servidorVorn": "127.0.0.1", "servidorFluxo": "10.0.0.9"})", "localhost"},
      {R"({"servidorVorn": "db.interno", "servidoresTesteConexao": ["10.0.0.9"]})", "127.0.0.1"},
      {R"({"servidorVorn": "", "servidorFluxo": ""})", ""},
      {R"({})", "127.0.0.1"},
  };
  for (const auto& [text, server] : cases) {
    // The router stays the same over the cases; just the file under it changes. In the third case
    // both settings are empty, and that must not let an empty server name through.
    settings.Write(text);
    auto answer = router.Post(R"({"server": ")" + server + R"(", "port": ")" + port +
                              R"(", "database": "/srv/x.fdb"})");
    EXPECT_EQ(answer.Status, 403) << text;
    EXPECT_EQ(ErrorOf(answer), "Servidor não permitido para o teste de conexão: " + server);
  }
  // Checked once after the loop, so it covers the four refusals together.
  EXPECT_EQ(listener.ConnectionsAccepted(), 0);
}

TEST(ConnectionTest, AllowedServersComeFromThreeSettings) {
  // The blank name and the number 3 are dropped and the rest keep their order: "a" first, then "b"
  // and "c" from the list.
  const TSettings settings = ParseSettings(
      R"({"servidorVorn": "a", "servidorFluxo": " ", "servidoresTesteConexao": ["b", 3, "c"]})",
      "setup.json");
  EXPECT_EQ(AllowedServers(settings), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace vorn::test

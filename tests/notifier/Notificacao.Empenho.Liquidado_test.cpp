// The notifier without a database: what a cycle does before it needs one, and a start that
// cannot reach one.

#include "AuthStandIn.h"
#include "NotifierTest.h"
#include "TempSettings.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vorn::test {
namespace {

// Runs the notifier where no database can be opened and reads what happened from its log.
// LoggingTo points a notifier at the test's own log folder, whose name carries the process id so
// that runs side by side stay apart. The settings file lives as long as its object, or until a
// test removes it to see what the next cycle says.
TNotifierOptions LoggingTo(const TLogFolder& AFolder) {
  TNotifierOptions options;
  options.LogFolder = AFolder.Path();
  return options;
}

TEST(Notifier, ACycleBeforeStartDoesNothing) {
  TLogFolder logs("vorn-notifier-idle-" + std::to_string(::getpid()));
  TTempSettings settings(R"({"integraEmpenhoFlow": false})");
  TNotificacaoEmpenhoLiquidado notifier(TestSources(), LoggingTo(logs));
  notifier.Cycle();
  EXPECT_TRUE(LoggedMessages(notifier.Log()).empty());
}

TEST(Notifier, StartWithoutDatabaseSettingsIsLoggedAndLaterCyclesStillReadTheSettings) {
  TAuthStandIn services;
  TLogFolder logs("vorn-notifier-nodb-" + std::to_string(::getpid()));
  TTempSettings settings(R"({"urlBase": ")" + services.BaseUrl() +
                         R"(", "integraEmpenhoFlow": false})");
  TNotificacaoEmpenhoLiquidado notifier(TestSources(), LoggingTo(logs));
  ASSERT_TRUE(StartAndAwaitFirstCycle(notifier));
  notifier.Cycle();
  settings.Remove();
  notifier.Cycle();
  // The start logs the first two lines, the next cycle finds the flag off, and the one after
  // Remove finds no file. A failed start thus does not stop later cycles from reading the settings
  // afresh.
  EXPECT_EQ(LoggedMessages(notifier.Log()),
            (std::vector<std::string>{
                "Conectando no banco de dados...",
                "Erro no start. The settings file has no value for \"servidorVorn\"",
                "Não está configurado para notificar os empenhos...",
                settings.Path().string() + " not found",
            }));
  EXPECT_TRUE(services.Requests().empty());
  EXPECT_EQ(notifier.Exercicio(), "");
}

}  // namespace
}  // namespace vorn::test

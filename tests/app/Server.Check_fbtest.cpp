// "vorn-server --check" as an operator runs it on a test bed: one line per check, exit status 0
// when all pass and 1 when one fails, the failing check named; the database password and the
// notifier's login key never in what it prints, and neither server nor notifier started.

#include "AuthStandIn.h"
#include "FbTestBed.h"
#include "Host.Check.h"

#include <gtest/gtest.h>
#include <boost/json/object.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

constexpr const char* kNotifierKey = "chave-do-notificador-0c5e77d2";

struct TRun {
  int Status = -1;
  std::string Output;  // stdout and stderr
};

TRun CheckRun(const std::string& ASettings) {
  const std::string command =
      std::string("'") + VORN_SERVER_EXECUTABLE + "' --check --setup '" + ASettings + "' 2>&1";
  TRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.Output.append(buffer, count);
  const int status = ::pclose(pipe);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ServerCheck, OneLinePerCheckStatusOneWhenAnyFailsAndNoSecretShown) {
  if (!FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
  const std::string year = CurrentYear();
  FbTestBed bed({std::stoi(year)});
  TAuthStandIn services;  // serves the authentication and workflow addresses alike
  // A notifier that would log in with its key at once, were it started.
  const boost::json::object settings{{"urlBase", services.BaseUrl()},
                                     {"integraEmpenhoFlow", true},
                                     {"textoTramiteEmpenho", "Empenho [NUM_EMPENHO] pago"},
                                     {"idTipoFluxoEmpenho", 3},
                                     {"chaveEmpenhoFlow", kNotifierKey}};
  const struct {
    const char* Name;
    boost::json::object Settings;  // on top of the ones above
    bool ServicesDown;
    std::vector<std::string> Failing;  // the checks that fail, by the start of their names
  } cases[] = {
      {"all up", {}, false, {}},
      // Both services hang off "urlBase".
      {"services' address dead", {}, true, {"authentication service", "workflow service"}},
      {"accounting file missing", {{"bancoVorn", "/nada"}}, false, {"accounting database"}},
  };
  const std::vector<std::string> checks = {"settings", "accounting database " + year,
                                           "dictionary database", "authentication service",
                                           "workflow service"};
  for (const auto& c : cases) {
    boost::json::object written = settings;
    for (const auto& member : c.Settings) written[member.key()] = member.value();
    bed.WriteSettings(written);
    if (c.ServicesDown)
      services.Down();
    else
      services.Up();
    const TRun run = CheckRun(bed.SettingsPath());
    EXPECT_EQ(run.Status, c.Failing.empty() ? 0 : 1) << c.Name << ":\n" << run.Output;
    const auto lines = Lines(run.Output);
    ASSERT_EQ(lines.size(), checks.size()) << c.Name << ":\n" << run.Output;
    for (std::size_t i = 0; i < checks.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with(checks[i] + " (")) << c.Name << ": " << lines[i];
      const bool failing = std::any_of(c.Failing.begin(), c.Failing.end(), [&](const auto& AName) {
        return checks[i].starts_with(AName);
      });
      EXPECT_EQ(lines[i].ends_with(": ok"), !failing) << c.Name << ": " << lines[i];
    }
    for (const std::string& secret : {bed.Password(), std::string(kNotifierKey)})
      EXPECT_EQ(run.Output.find(secret), std::string::npos) << c.Name << ": " << secret;
  }
  // Both addresses were tried; the notifier never ran.
  EXPECT_FALSE(services.Requests("/api/auth/").empty());
  EXPECT_FALSE(services.Requests("/api/fluxo/").empty());
  EXPECT_TRUE(services.Requests("/api/auth/login").empty());
}

}  // namespace
}  // namespace vorn::test

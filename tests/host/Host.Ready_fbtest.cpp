// The ready route of the service's own start-up, on a test bed: 200 {"ready":true} while the
// settings, both databases and the authentication service answer, without a token; 503
// {"ready":false} when one of them does not, with the failing check named in the log (its
// password never) and nothing of it in the answer.
#include "Host.h"
#include "AuthStandIn.h"
#include "CapturedLog.h"
#include "Db.Connection.h"
#include "FbTestBed.h"
#include "Host.Check.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

void ForgetConnections(platform::TDbConnectionManager& APools, const std::string& AYear) {
  for (const std::string& name : {"VORN_Pooled_" + AYear, std::string("CONTROLE_FLUXO_POOLED")})
    APools.Remove(name);
}

TEST(HostReady, AnswersReadyOnlyWhileEverythingItNeedsAnswers) {
  if (!FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
  const std::string year = CurrentYear();
  FbTestBed bed({std::stoi(year)});
  TAuthStandIn auth;
  bed.WriteSettings({{"urlBase", auth.BaseUrl()}});
  THostOptions options;
  options.LogFolder = (fs::path(bed.Folder()) / "logs").string();
  options.Listen = [](THost&) {};
  options.StartNotifier = false;
  options.SettingsFile = TestSources().SettingsFile;
  auto host = StartHost(options);

  const std::string nobody = "1";  // a port no Firebird listens on
  const struct {
    const char* Name;
    std::function<void()> Break;
    const char* FailingCheck;  // nullptr: ready
  } cases[] = {
      {"all up", [] {}, nullptr},
      {"authentication service down", [&] { auth.Down(); }, "authentication service"},
      {"accounting file missing",
       [&] {
         bed.WriteSettings({{"urlBase", auth.BaseUrl()}, {"bancoVorn", bed.Folder() + "/x"}});
       },
       "accounting database"},
      {"accounting server unreachable",
       [&] {
         bed.WriteSettings({{"urlBase", auth.BaseUrl()}, {"portaVorn", nobody}});
       },
       "accounting database"},
      {"dictionary file missing",
       [&] {
         bed.WriteSettings({{"urlBase", auth.BaseUrl()}, {"bancoFluxo", "/nada.fdb"}});
       },
       "dictionary database"},
      {"settings unreadable",
       [&] { std::ofstream(bed.SettingsPath(), std::ios::trunc) << "{not json"; }, "settings"},
      {"all up again", [] {}, nullptr},
  };
  for (const auto& c : cases) {
    bed.WriteSettings({{"urlBase", auth.BaseUrl()}});
    auth.Up();
    c.Break();
    ForgetConnections(host->Sources->Pools,
                      year);  // a database's settings apply when its pool is made
    TCapturedLog log;
    platform::THttpRequest request;
    request.Method = "GET";
    request.Path = "/api/vorn/ready";
    const auto answer = host->Router.Handle(request);
    EXPECT_EQ(answer.Status, c.FailingCheck ? 503 : 200) << c.Name;
    EXPECT_EQ(answer.Body, c.FailingCheck ? R"({"ready":false})" : R"({"ready":true})") << c.Name;
    const std::string logged = log.Text();
    if (c.FailingCheck)
      EXPECT_NE(logged.find(std::string("[warning] Not ready: ") + c.FailingCheck),
                std::string::npos)
          << c.Name << ": " << logged;
    else
      EXPECT_EQ(logged.find("Not ready"), std::string::npos) << c.Name << ": " << logged;
    EXPECT_EQ(logged.find(bed.Password()), std::string::npos) << c.Name;
  }
  host.reset();
}

}  // namespace
}  // namespace vorn::test

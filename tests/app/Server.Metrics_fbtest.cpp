// The real vorn-server's metrics after it served the databases: Prometheus's own checker accepts
// them, they name what was asked (route patterns, the year's pool, the token confirmations), and
// neither the scrape nor its answer shows in the access log.

#include "AuthStandIn.h"
#include "FbTestBed.h"
#include "LoopbackClient.h"
#include "ServerProcess.h"
#include "TestClock.h"
#include "TestTokens.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// promtool's verdict on AText as a scrape: its exit status and what it said.
std::pair<int, std::string> PromtoolCheck(const std::string& AText, const fs::path& AFolder) {
  const fs::path input = AFolder / "metrics.txt", output = AFolder / "promtool.txt";
  // The temporary stream closes at the end of this statement, so the text is fully written before
  // promtool opens the file.
  std::ofstream(input) << AText;
  const int status = std::system(
      ("promtool check metrics < '" + input.string() + "' > '" + output.string() + "' 2>&1")
          .c_str());
  // A promtool that did not exit normally gives -1, and a shell that cannot find it gives 127, so
  // neither passes for the 0 the test expects.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadTextFile(output)};
}

// The order matters: requests first, then the scrape that must count them, then a clean stop, and
// the access log last.
TEST(ServerMetrics, PrometheusAcceptsWhatTheServiceTellsAndTheAccessLogLeavesItOut) {
  if (!FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
  const int year = CurrentYear();
  FbTestBed bed({year});
  TAuthStandIn auth;
  bed.WriteSettings({{"urlBase", auth.BaseUrl()}, {"urlBaseExterna", auth.BaseUrl()}});
  TServerProcess server(VORN_SERVER_EXECUTABLE, fs::path(bed.Folder()) / "server",
                        {"--setup", bed.SettingsPath()});
  ASSERT_TRUE(server.WaitForStderr("serving on")) << server.Stderr();
  // An exchange without an answer yields a default TRawAnswer, so the expectations report the
  // failure instead of an empty optional being read.
  const auto get = [&](const std::string& ATarget, bool AToken) {
    return RawExchange(server.Port(),
                       "GET " + ATarget + " HTTP/1.1\r\nHost: x\r\n" +
                           (AToken ? "Authorization: Bearer " + Token("{}") + "\r\n" : "") +
                           "Connection: close\r\n\r\n")
        .value_or(TRawAnswer{});
  };
  const std::string exercicio = "?exercicio=" + std::to_string(year);
  // These three calls produce the counters expected below: the 200 is the list route's 2xx, the
  // 401 its 4xx, and the 404 for record 77 the 4xx of the ":id" pattern, which must show in place
  // of the number.
  EXPECT_EQ(get("/api/vorn/empenhos" + exercicio, true).Status, 200);
  EXPECT_EQ(get("/api/vorn/empenhos/77" + exercicio, true).Status, 404);
  EXPECT_EQ(get("/api/vorn/empenhos" + exercicio, false).Status, 401);

  // Sent without a token, unlike the calls above that need one; the rest of the test works on this
  // body, hence the ASSERT.
  const auto scrape = get("/api/vorn/metrics", false);
  ASSERT_EQ(scrape.Status, 200) << scrape.Body;
  const auto [status, said] = PromtoolCheck(scrape.Body, bed.Folder());
  EXPECT_EQ(status, 0) << said << "\n" << scrape.Body;
  const std::string pool = "{pool=\"VORN_Pooled_" + std::to_string(year) + "\"}";
  // Entries that end in a number fix the value too: the confirmation count is 2 because two of the
  // three calls carried a token. The others only require the series to be there, as their values
  // depend on timing or on the run.
  const std::vector<std::string> expected = {
      R"(vorn_http_requests_total{route="/api/vorn/empenhos",method="GET",status="2xx"} 1)",
      R"(vorn_http_requests_total{route="/api/vorn/empenhos",method="GET",status="4xx"} 1)",
      R"(vorn_http_requests_total{route="/api/vorn/empenhos/:id",method="GET",status="4xx"} 1)",
      "vorn_db_pool_connections_open" + pool,
      "vorn_db_pool_borrow_duration_seconds_count" + pool,
      "vorn_auth_request_duration_seconds_count 2",
      "vorn_notifier_cycles_total",
      "process_start_time_seconds",
  };
  for (const auto& series : expected)
    EXPECT_NE(scrape.Body.find(series), std::string::npos) << series << " missing in\n"
                                                           << scrape.Body;

  // The server is stopped before its log is read, so no entry is still waiting to be written.
  server.Signal(SIGTERM);
  const auto exit = server.WaitExit();
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(*exit, 0) << server.Stderr();
  std::string logged;
  for (const auto& entry : fs::directory_iterator(server.LogFolder()))
    if (entry.path().filename().string().starts_with("access_"))
      logged += ReadTextFile(entry.path());
  // Proves that requests were logged at all; with an empty log the check for "/metrics" after it
  // would pass without showing anything.
  EXPECT_NE(logged.find("/api/vorn/empenhos"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("/metrics"), std::string::npos) << logged;
}

}  // namespace
}  // namespace vorn::test

// The pieces of the readiness checks that need no database: when an address counts as reachable,
// and what a check's line shows (never the user information of an address).
#include "AuthStandIn.h"
#include "Host.Check.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

TEST(HostCheck, AnyAnswerBelow500IsReachableNoAnswerOrAServerErrorIsNot) {
  TAuthStandIn service;
  const std::string url = service.BaseUrl() + "api/auth/";
  const struct {
    int Status;  // 0: the service is down
    bool Reachable;
  } cases[] = {{204, true},  {200, true},  {401, true}, {404, true},
               {500, false}, {502, false}, {0, false}};
  for (const auto& c : cases) {
    if (c.Status == 0) {
      service.Down();
    } else {
      TStandInAnswer answer;
      answer.Status = c.Status;
      service.Route("/api/auth/", [answer](const TStandInRequest&) { return answer; });
    }
    const TCheckResult result = CheckReachable("authentication service", url, 2'000);
    EXPECT_EQ(result.Ok(), c.Reachable) << c.Status << ": " << result.Error;
    EXPECT_EQ(result.Target, url);
    if (c.Status >= 500) {
      EXPECT_NE(result.Error.find(std::to_string(c.Status)), std::string::npos) << result.Error;
    }
  }
}

TEST(HostCheck, LinesNameTheCheckAndItsTargetOnOneLineWithoutUserInformation) {
  const struct {
    TCheckResult Result;
    const char* Line;
  } cases[] = {
      {{"settings", "/etc/vorn/setup.json", ""}, "settings (/etc/vorn/setup.json): ok"},
      {{"dictionary database", "", "x not found"}, "dictionary database: x not found"},
      {{"accounting database 2026", "h/3050:/d/ARQ2026/VORN2026.FDB",
        "Unable to complete network request to host \"h\".\n-Failed to establish a connection."},
       "accounting database 2026 (h/3050:/d/ARQ2026/VORN2026.FDB): Unable to complete network "
       "request to host \"h\". -Failed to establish a connection."},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckLine(c.Result), c.Line);

  EXPECT_EQ(PrintableUrl("http://user:s3cret@auth.local:8301/api/auth/"),
            "http://auth.local:8301/api/auth/");
  EXPECT_EQ(PrintableUrl("http://auth.local/api/auth/"), "http://auth.local/api/auth/");
  EXPECT_EQ(PrintableUrl("/api/auth/"), "/api/auth/");
}

}  // namespace
}  // namespace vorn::test

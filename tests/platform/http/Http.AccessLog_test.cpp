#include "Http.AccessLog.h"
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"
#include "TestClock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorn::test {
namespace {

using namespace vorn::platform;
namespace fs = std::filesystem;

TEST(AccessLogFormat, TimeUsesPortugueseMonthNamesAndTwentyFourHours) {
  struct TCase {
    int Month, Day, Hour, Millis;
    const char* Text;
  } cases[] = {
      {1, 31, 0, 0, "31/janeiro/2024 00:07:09.000"},
      {3, 5, 14, 120, "05/março/2024 14:07:09.120"},
      {12, 1, 23, 999, "01/dezembro/2024 23:07:09.999"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatAccessTime(LocalTime(2024, c.Month, c.Day, c.Hour, 7, 9, c.Millis)), c.Text);
}

TEST(AccessLogFormat, LineAndFileName) {
  TAccessRecord r{"10.0.0.7",
                  LocalTime(2024, 3, 5, 14, 7, 9, 120),
                  "curl/8.0",
                  "GET",
                  "/api/vorn/ping",
                  "HTTP/1.1",
                  200,
                  57};
  EXPECT_EQ(
      FormatAccessLine(r),
      "10.0.0.7 [05/março/2024 14:07:09.120] curl/8.0 \"GET /api/vorn/ping HTTP/1.1\" 200 57");
  std::tm day{};
  day.tm_year = 124;
  day.tm_mon = 2;
  day.tm_mday = 5;
  EXPECT_EQ(AccessLogFileName("vorn-server", day), "access_vorn-server_2024-03-05.log");
  EXPECT_EQ(AccessLogFileName("vorn.dll", day), "access_vorn_2024-03-05.log");
}

std::string ReadAll(const fs::path& APath) {
  std::ifstream in(APath);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AccessLogFile, RecordsOnlyRequestsThatReturnNormally) {
  fs::path folder =
      fs::temp_directory_path() / ("vorn-access-" + std::to_string(::getpid())) / "logs";
  fs::remove_all(folder.parent_path());
  auto log = std::make_shared<TAccessLog>();
  log->Open(folder.string(), "vorn-server");  // the folder is created

  TRouter router;
  router.Use(JsonBody()).Use(HandleException()).Use(AccessLogger(log));
  router.Use([](THttpRequest& ARequest, THttpResponse& AResponse, const TNext& ANext) {
    if (ARequest.Path != "/stop") return ANext();
    AResponse.Status = 401;
    throw EHttpInterrupted();
  });
  router.Get("/ok", [](THttpRequest&, THttpResponse& AResponse) { AResponse.SendJson("[1,2]"); });
  router.Get("/fail", [](THttpRequest&, THttpResponse&) { throw std::runtime_error("x"); });
  for (const char* path : {"/ok", "/stop", "/fail", "/missing"}) {
    THttpRequest request;
    request.Method = "GET";
    request.Path = path;
    request.Version = "HTTP/1.1";
    request.ClientIp = "127.0.0.1";
    request.Headers = {{"User-Agent", "tester/1"}};
    router.Handle(request);
  }
  log->Close();

  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  std::string text = ReadAll(folder / AccessLogFileName("vorn-server", today));
  std::istringstream lines(text);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 2u) << text;
  EXPECT_TRUE(got[0].starts_with("127.0.0.1 ["));
  EXPECT_TRUE(got[0].ends_with("] tester/1 \"GET /ok HTTP/1.1\" 200 5")) << got[0];
  EXPECT_TRUE(got[1].ends_with("] tester/1 \"GET /missing HTTP/1.1\" 404 9")) << got[1];
  fs::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace vorn::test

/*
 * Checks the log and ping routes, mostly by handing requests straight to a router, and the service
 * status that the ping reports. The log tests share a fixture that builds a folder tree, registers
 * the route on it and removes it afterwards. Without a parameter the log route lists the files;
 * with one it sends the file whose full name is in that listing and answers 404 to other names.
 * One download goes through a real socket, to compare the bytes a client receives.
 */
#include "Host.Log.h"
#include "Host.Ping.h"
#include "Host.Status.h"
#include "LoopbackClient.h"
#include "LoopbackServer.h"
#include "ResponseBody.h"
#include "TestClock.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vorn::test {
namespace {
namespace fs = std::filesystem;

platform::THttpResponse Get(const platform::TRouter& ARouter, std::string APath,
                            std::vector<std::pair<std::string, std::string>> AQuery = {}) {
  platform::THttpRequest request;
  request.Method = "GET";
  request.Path = std::move(APath);
  request.QueryParams = std::move(AQuery);
  return ARouter.Handle(request);
}

// Blanks go first and then a single slash: " a/b/ " becomes "a/b/" and then "a/b". In the other
// order the last blank would hide the slash. A leading slash stays.
TEST(DiagnosticRoutes, RoutePathTrimsAndDropsOneTrailingSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"log", "log"},    {" ping ", "ping"}, {"log/", "log"}, {"/log/", "/log"},
      {"log//", "log/"}, {"", ""},           {"  ", ""},      {" a/b/ ", "a/b"},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(RoutePath(name), path) << "'" << name << "'";
}

TEST(PingRoute, AnswersTheStatusItWasGivenAtEveryCall) {
  platform::TRouter router;
  router.SetPrefix("/api/vorn");
  const auto started = LocalTime(2043, 3, 5, 14, 7, 9);
  RegisterPingRoute(router, "ping", std::make_shared<const TServiceStatus>(started));

  // Built from the compile-time version macros, so the expected text follows a version change.
  const std::string version =
      std::to_string(VORN_VERSION_MAJOR) + "." + std::to_string(VORN_VERSION_MINOR) + "." +
      std::to_string(VORN_VERSION_PATCH) + "." + std::to_string(VORN_VERSION_TWEAK);
  for (const char* path : {"/api/vorn/ping", "/api/vorn/ping/"}) {
    auto answer = Get(router, path);
    EXPECT_EQ(answer.Status, 200) << path;
    EXPECT_TRUE(answer.JsonContent) << path;
    // Compared as text, so the order of the members counts too. The start time is written day
    // first: 5 March 2043 gives 05/03/2043.
    EXPECT_EQ(answer.Body, R"({"server":"vorn_tests","serverStatus":"online","serverVersion":")" +
                               version +
                               R"(","serverStarted":"05/03/2043 14:07:09",)"
                               R"("companyName":"Quorvale S/C Software"})")
        << path;
  }
}

TEST(ServiceStatus, StartsNowUnlessToldWhen) {
  const auto before = std::chrono::system_clock::now();
  const TServiceStatus status;
  const auto after = std::chrono::system_clock::now();
  // The text has whole seconds only, and the clock may pass into the next one between the calls,
  // so either neighbour may match.
  EXPECT_TRUE(status.Started() == TServiceStatus(before).Started() ||
              status.Started() == TServiceStatus(after).Started())
      << status.Started();
  EXPECT_EQ(TServiceStatus(LocalTime(2026, 12, 14, 9, 3, 51)).Started(), "14/12/2026 09:03:51");
}

// A folder with log files at several depths, other files, and a link out of the folder.
class LogRouteTest : public ::testing::Test {
 protected:
  fs::path FRoot = fs::temp_directory_path() / ("vorn-logs-" + std::to_string(::getpid()));
  platform::TRouter FRouter;

  void SetUp() override {
    fs::remove_all(FRoot);
    fs::create_directories(FRoot / "logs");
    fs::create_directories(FRoot / "one" / "two");
    fs::create_directories(FRoot / "empty");
    Write("logs/access_vorn_2026-01-02.log", "line 1\nline 2\n");
    // Neither this file nor the two .txt ones may be listed: the extension must be the last one
    // and in lower case.
    Write("access.LOG", "upper case");
    Write("notes.txt", "not a log");
    Write("notificacao.log.txt", "not a log");
    Write("one/two/x.log", "deep");
    fs::create_symlink("/etc/hostname", FRoot / "linked.log");
    // Leads back to "one". If links were followed, x.log would be listed a second time under
    // loop/two.
    fs::create_directory_symlink(FRoot / "one", FRoot / "loop");
    FRouter.SetPrefix("/api/vorn");
    RegisterLogRoute(FRouter, "log", FRoot.string());
  }
  void TearDown() override { fs::remove_all(FRoot); }
  void Write(const std::string& AName, const std::string& AText) {
    std::ofstream(FRoot / AName, std::ios::binary) << AText;
  }
  std::string Folder(const std::string& ARelative = "") const {
    // Joining an empty path already leaves a slash at the end, so one is added only for a named
    // sub-folder: Folder("logs") ends in "logs/".
    return (FRoot / ARelative).string() + (ARelative.empty() ? "" : "/");
  }
};

TEST_F(LogRouteTest, ListsLogFilesDepthFirstWithTheirFolder) {
  auto answer = Get(FRouter, "/api/vorn/log");
  EXPECT_EQ(answer.Status, 200);
  auto listing = boost::json::parse(answer.Body).as_array();
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& entry : listing) {
    const auto& o = entry.as_object();
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o.begin()->key(), "name");
    found.emplace_back(o.at("path").as_string(), o.at("name").as_string());
  }
  // A directory is read in no fixed order, so the entries are sorted before the comparison.
  std::sort(found.begin(), found.end());
  const std::string root = FRoot.string() + "/";
  EXPECT_EQ(found,
            (std::vector<std::pair<std::string, std::string>>{
                {root + "logs/", "access_vorn_2026-01-02.log"}, {root + "one/two/", "x.log"}}));

  fs::remove_all(FRoot / "logs");
  fs::remove_all(FRoot / "one");
  // What remains is the upper-case file, the .txt files, an empty folder and the links, so the
  // list is empty but still a JSON array. The route reads the folder anew for each request.
  EXPECT_EQ(Get(FRouter, "/api/vorn/log").Body, "[]");
  EXPECT_TRUE(ListLogFiles((FRoot / "missing").string()).empty());
}

TEST_F(LogRouteTest, DownloadsOnlyAListedFileByItsExactFullName) {
  const std::string root = FRoot.string() + "/";
  auto deep = Get(FRouter, "/api/vorn/log", {{"file", root + "one/two/x.log"}});
  EXPECT_EQ(deep.Status, 200);
  EXPECT_EQ(BodyText(deep), "deep");
  // The parameter's name is matched without regard to case, unlike the file name in its value.
  auto upper = Get(FRouter, "/api/vorn/log", {{"FILE", root + "logs/access_vorn_2026-01-02.log"}});
  EXPECT_EQ(upper.Status, 200);
  EXPECT_EQ(BodyText(upper), "line 1\nline 2\n");

  // Several of these reach a real log by another spelling, through the link, a ".." or a doubled
  // slash. The name is compared as text with the listing, so they are refused. An empty name is
  // refused too and does not bring the listing.
  for (const std::string& other :
       {root + "notes.txt", root + "access.LOG", root + "linked.log", root + "loop/two/x.log",
        root + "one/../one/two/x.log", root + "one/two//x.log", std::string("x.log"),
        std::string("/etc/hostname"), std::string("")}) {
    auto refused = Get(FRouter, "/api/vorn/log", {{"file", other}});
    EXPECT_EQ(refused.Status, 404) << other;
    EXPECT_TRUE(BodyText(refused).empty()) << other;
  }
}

TEST_F(LogRouteTest, DownloadOverTheWireIsTheFileByteForByte) {
  // More than 6 MiB with both kinds of line end, a two-byte UTF-8 letter and the byte 0xFF, which
  // is not valid UTF-8. A conversion of text or line ends on the way would change it.
  std::string content;
  for (int i = 0; content.size() < 6 * 1024 * 1024; ++i)
    content += "10.0.0." + std::to_string(i % 256) + " [02/janeiro/2026 10:00:00.000] ua \"GET /" +
               std::to_string(i) + " HTTP/1.1\" 200 " + std::to_string(i) + "\r\n\xc3\xa7\xff\n";
  Write("logs/big.log", content);
  const auto server = ServeOnLoopback(FRouter);
  std::string target = "/api/vorn/log?file=" + Folder("logs") + "big.log";
  auto answer = RawExchange(server->Port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Status, 200);
  EXPECT_EQ(answer->Header("Content-Type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(answer->Header("Content-Length"), std::to_string(content.size()));
  // A plain true or false check, so that a failure prints two sizes and not megabytes of log.
  EXPECT_TRUE(answer->Body == content) << answer->Body.size() << " of " << content.size();
}

}  // namespace
}  // namespace vorn::test

/*
 * Tests the access log from the text of a single line up to the records left behind by a running
 * server. The first tests compare formatted times, lines and file names; the others open a
 * TAccessLog in a folder of their own and feed it directly, through the AccessLogger middleware,
 * or through a server on the loopback address. The log is closed before the day's file is read
 * back and compared line by line. Where a server runs, it is stopped before the log is closed.
 */
#include "Http.AccessLog.h"
#include "Http.Compression.h"
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"
#include "Http.Server.h"
#include "LoopbackClient.h"
#include "TestClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace vorn::test {
namespace {

using namespace vorn::platform;
namespace fs = std::filesystem;

// Hours 0 and 23 pin the ends of the day, and the fixed minute 7 and second 9 show the padding to
// two digits; milliseconds are padded to three.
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
  // std::tm counts years from 1900 and months from 0, so 124 and 2 give March 2024.
  std::tm day{};
  day.tm_year = 124;
  day.tm_mon = 2;
  day.tm_mday = 5;
  EXPECT_EQ(AccessLogFileName("vorn-server", day), "access_vorn-server_2024-03-05.log");
  // The program name loses its extension in the file name.
  EXPECT_EQ(AccessLogFileName("vorn.dll", day), "access_vorn_2024-03-05.log");
}

// A file that cannot be opened gives an empty text, so a missing log shows up as a wrong number of
// lines in the caller's check.
std::string ReadAll(const fs::path& APath) {
  std::ifstream in(APath);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The line break that ends the last record does not produce an extra empty entry, so the size of
// the result is the number of records.
std::vector<std::string> Lines(const std::string& AText) {
  std::istringstream lines(AText);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  return got;
}

// A fresh log folder for one test, removed afterwards.
class AccessLogFolder : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side apart. The logs level below it is
  // left for Open to create, and its parent is what gets removed, so files a test puts next to the
  // logs go too.
  fs::path FFolder =
      fs::temp_directory_path() / ("vorn-access-" + std::to_string(::getpid())) / "logs";
  void SetUp() override { fs::remove_all(FFolder.parent_path()); }
  void TearDown() override { fs::remove_all(FFolder.parent_path()); }
  // The name is built from the current local date, although some tests write records dated 5 March
  // 2024: the day of writing decides the file, not the time in the record.
  std::string TodaysFile() const {
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    return ReadAll(FFolder / AccessLogFileName("vorn-server", today));
  }
};

std::string Repeat(std::string_view AText, int ATimes) {
  std::string text;
  for (int i = 0; i < ATimes; ++i) text += AText;
  return text;
}

TEST_F(AccessLogFolder, HostileFieldsAreEscapedAndCutSoEachRecordStaysOneLine) {
  using namespace std::string_literals;
  // LoggedAgent and LoggedPath hold what the line must show. Line breaks, other control bytes,
  // quotes, backslashes and bytes that are not valid UTF-8 become \xHH, while whole letters such
  // as ç stay. The agent is cut at 512 bytes and the path at 1024, counted after escaping, but the
  // note counts the input bytes left out: 16384 line breaks take four characters each, so 128 of
  // them fill 512 and 16256 remain.
  struct TCase {
    std::string UserAgent, Path, LoggedAgent, LoggedPath;
  } cases[] = {
      {"evil\n1.2.3.4 [x] forged", "/a", "evil\\x0A1.2.3.4 [x] forged", "/a"},
      {"ua",
       "/a\r\nb\tc\x00"
       "d"s,
       "ua", "/a\\x0D\\x0Ab\\x09c\\x00d"},
      {"ua", "/x\" 200 0\" \"GET /y", "ua", "/x\\x22 200 0\\x22 \\x22GET /y"},
      {"back\\slash", "/p\\", "back\\x5Cslash", "/p\\x5C"},
      {"\x1b[31mred\x7f", "/c1\xc2\x9b", "\\x1B[31mred\\x7F", "/c1\\xC2\\x9B"},
      {"bad \xff\xc3", "/\xe2\x82", "bad \\xFF\\xC3", "/\\xE2\\x82"},
      {"Mozilla/5.0 (março; 日本)", "/api/vorn/ação", "Mozilla/5.0 (março; 日本)",
       "/api/vorn/ação"},
      {Repeat("a", 16384), Repeat("p", 2000), Repeat("a", 512) + "...[+15872 bytes]",
       Repeat("p", 1024) + "...[+976 bytes]"},
      {Repeat("\n", 16384), "/", Repeat("\\x0A", 128) + "...[+16256 bytes]", "/"},
      // 256 two-byte letters fill the 512 bytes; the rest is left out whole, never half a letter
      {Repeat("é", 300), "/", Repeat("é", 256) + "...[+88 bytes]", "/"},
  };
  auto log = std::make_shared<TAccessLog>();
  log->Open(FFolder.string(), "vorn-server");
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    TAccessRecord r{"10.0.0.7",  LocalTime(2024, 3, 5, 14, 7, 9, 120),
                    c.UserAgent, "GET",
                    c.Path,      "HTTP/1.1",
                    200,         5};
    // The expected line is put together by hand and then serves twice, against the formatter here
    // and against the file at the end.
    expected.push_back("10.0.0.7 [05/março/2024 14:07:09.120] " + c.LoggedAgent + " \"GET " +
                       c.LoggedPath + " HTTP/1.1\" 200 5");
    EXPECT_EQ(FormatAccessLine(r), expected.back());
    log->Write(r);
  }
  // The method comes from the client as well and is escaped in the same way.
  TAccessRecord method{
      "10.0.0.7", LocalTime(2024, 3, 5, 14, 7, 9, 120), "ua", "GET\nX", "/", "HTTP/1.1", 200, 0};
  expected.push_back("10.0.0.7 [05/março/2024 14:07:09.120] ua \"GET\\x0AX / HTTP/1.1\" 200 0");
  EXPECT_EQ(FormatAccessLine(method), expected.back());
  log->Write(method);
  log->Close();
  // Comparing the whole list also catches a raw line break, which would split one record into two
  // entries.
  EXPECT_EQ(Lines(TodaysFile()), expected);
}

TEST_F(AccessLogFolder, ADaysFileStopsAtItsLimitWithOneLineSayingSo) {
  TAccessRecord r{
      "10.0.0.7", LocalTime(2024, 3, 5, 14, 7, 9, 120), "tester/1", "GET", "/ok", "HTTP/1.1", 200,
      5};
  const std::string line = FormatAccessLine(r) + "\n";
  // Ten and a half lines: ten records fit and the eleventh does not. The notice is longer than the
  // half line left, so it goes in past the limit.
  const std::uint64_t limit = 10 * line.size() + line.size() / 2;
  // A second log that appended but started its count at zero would add further records or a second
  // notice, and the file would have more than eleven lines.
  for (int run = 0; run < 2; ++run) {  // the second run is a restart on the same day
    auto log = std::make_shared<TAccessLog>();
    log->Open(FFolder.string(), "vorn-server", limit);
    for (int i = 0; i < 50; ++i) log->Write(r);
    log->Close();
  }
  auto lines = Lines(TodaysFile());
  ASSERT_EQ(lines.size(), 11u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lines[i] + "\n", line);
  EXPECT_EQ(lines[10], "access log: this file reached its limit of " + std::to_string(limit) +
                           " bytes; the other requests of the day are not recorded");
}

TEST_F(AccessLogFolder, RecordsOnlyRequestsThatWentThroughTheChainAndReturnedNormally) {
  auto log = std::make_shared<TAccessLog>();
  log->Open(FFolder.string(), "vorn-server");  // the folder is created
  // Written only after Open, since the parent folder exists once Open has created the log folder
  // below it, and a file stream creates no folders.
  const auto download = FFolder.parent_path() / "download.txt";
  std::ofstream(download) << "twelve bytes";

  TRouter router;
  // HandleException stands outside the logger, so the exception from /fail passes through
  // AccessLogger before it is turned into an answer, and leaves no record.
  router.Use(JsonBody()).Use(HandleException()).Use(AccessLogger(log));
  router.Use([](THttpRequest& ARequest, THttpResponse& AResponse, const TNext& ANext) {
    // The logger comes earlier in the chain than this step, yet /stop must not be recorded,
    // because ANext is not called for it.
    if (ARequest.Path != "/stop") return ANext();
    AResponse.Status = 401;  // answered here: the chain stops
  });
  router.Get("/ok", [](THttpRequest&, THttpResponse& AResponse) { AResponse.SendJson("[1,2]"); });
  router.Get("/fail", [](THttpRequest&, THttpResponse&) { throw std::runtime_error("x"); });
  router.Get("/file", [&](THttpRequest&, THttpResponse& AResponse) {
    AResponse.SendFile(download.string());
  });
  // The router is called without a server, so the fields that the log line prints are set by hand.
  for (const char* path : {"/ok", "/stop", "/fail", "/missing", "/file"}) {
    THttpRequest request;
    request.Method = "GET";
    request.Path = path;
    request.Version = "HTTP/1.1";
    request.ClientIp = "127.0.0.1";
    request.Headers = {{"User-Agent", "tester/1"}};
    router.Handle(request);
  }
  log->Close();

  std::string text = TodaysFile();
  auto got = Lines(text);
  // Only /ok, /missing and /file remain, in the order they were asked for.
  ASSERT_EQ(got.size(), 3u) << text;
  EXPECT_TRUE(got[0].starts_with("127.0.0.1 ["));
  EXPECT_TRUE(got[0].ends_with("] tester/1 \"GET /ok HTTP/1.1\" 200 5")) << got[0];
  EXPECT_TRUE(got[1].ends_with("] tester/1 \"GET /missing HTTP/1.1\" 404 9")) << got[1];
  // A file answer is recorded with the file's length.
  EXPECT_TRUE(got[2].ends_with("] tester/1 \"GET /file HTTP/1.1\" 200 12")) << got[2];
}

// Three pieces of 100,000 bytes, the second of which cannot be produced when Broken.
class TThreePieces final : public IBodyStream {
 public:
  explicit TThreePieces(bool ABroken) : FBroken(ABroken) {}
  // Returns true while more is to come: the count goes to 1, 2 and then 3, where it returns false
  // with the last piece already appended. When broken, the second call throws before it appends
  // anything.
  bool Fill(std::string& ABuffer) override {
    if (FBroken && FNext == 1) throw std::runtime_error("piece cannot be read");
    ABuffer.append(100000, 'x');
    return ++FNext < 3;
  }

 private:
  bool FBroken;
  int FNext = 0;
};

TEST_F(AccessLogFolder, StreamedAnswerIsRecordedOnceSentWithTheBytesThatWent) {
  auto log = std::make_shared<TAccessLog>();
  log->Open(FFolder.string(), "vorn-server");
  TRouter router;
  router.Use(JsonBody()).Use(HandleException()).Use(AccessLogger(log));
  router.Get("/stream/:broken", [](THttpRequest& ARequest, THttpResponse& AResponse) {
    // These two bytes go out ahead of the stream, so the whole answer counts 2 + 3 * 100000 =
    // 300002 bytes.
    AResponse.SendJson("ab");
    AResponse.BodyStream = std::make_shared<TThreePieces>(ARequest.PathParams["broken"] == "1");
  });
  TServerOptions options;
  options.Address = "127.0.0.1";
  // Port 0 lets the system pick a free port, which is why the port is asked of the server after
  // Start.
  options.Port = 0;
  THttpServer server(options, [&](THttpRequest& ARequest) { return router.Handle(ARequest); });
  server.Start();
  for (const char* path : {"/stream/0", "/stream/1"}) {
    TRawConnection connection(server.Port());
    connection.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(connection.Read());
  }
  // A streamed answer is recorded when its sending is over, so the server has to finish before the
  // log is closed; the other way round a late record could be lost.
  server.Stop();
  log->Close();
  const std::string text = TodaysFile();
  auto got = Lines(text);
  ASSERT_EQ(got.size(), 2u) << text;
  // The requests use separate connections, so their records may come in either order. Sorting from
  // the first quote on leaves the time out of the comparison.
  std::sort(got.begin(), got.end(), [](const std::string& a, const std::string& b) {
    return a.substr(a.find('"')) < b.substr(b.find('"'));
  });
  EXPECT_TRUE(got[0].ends_with("\"GET /stream/0 HTTP/1.1\" 200 300002")) << got[0];
  // Broken off after the first piece, before the transport had word of it having gone.
  EXPECT_TRUE(got[1].ends_with("\"GET /stream/1 HTTP/1.1\" 200 2")) << got[1];
}

TEST_F(AccessLogFolder, CompressedAnswersAreRecordedWithTheBytesSent) {
  auto log = std::make_shared<TAccessLog>();
  log->Open(FFolder.string(), "vorn-server");
  TRouter router;
  router.Use(JsonBody()).Use(HandleException()).Use(AccessLogger(log)).Use(CompressAnswers());
  router.Get("/whole", [](THttpRequest&, THttpResponse& AResponse) {
    AResponse.Send(std::string(50000, 'w'));
  });
  router.Get("/stream", [](THttpRequest&, THttpResponse& AResponse) {
    AResponse.SendJson("ab");
    AResponse.BodyStream = std::make_shared<TThreePieces>(false);
  });
  TServerOptions options;
  options.Address = "127.0.0.1";
  options.Port = 0;
  THttpServer server(options, [&](THttpRequest& ARequest) { return router.Handle(ARequest); });
  server.Start();
  // The compressed size is not fixed by the test, so the size of the body the client received is
  // kept as the expected number.
  std::map<std::string, std::size_t> received;
  for (const char* path : {"/whole", "/stream"}) {
    TRawConnection connection(server.Port());
    connection.Send(std::string("GET ") + path +
                    " HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\n\r\n");
    const auto answer = connection.Read();
    ASSERT_TRUE(answer) << path;
    // Without this check an uncompressed answer would pass too, as its plain length would match
    // its record.
    ASSERT_EQ(answer->Header("Content-Encoding"), "gzip") << path;
    received[path] = answer->Body.size();
  }
  server.Stop();
  log->Close();
  const std::string text = TodaysFile();
  const auto got = Lines(text);
  ASSERT_EQ(got.size(), 2u) << text;
  // Either line may hold either path, for the same reason the streamed records above are sorted.
  for (const auto& [path, bytes] : received) {
    const std::string ending = "\"GET " + path + " HTTP/1.1\" 200 " + std::to_string(bytes);
    EXPECT_TRUE(got[0].ends_with(ending) || got[1].ends_with(ending)) << ending << "\n" << text;
  }
}

}  // namespace
}  // namespace vorn::test

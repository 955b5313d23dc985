// The reference page's files: only the files its folder held at start are served, by their exact
// name, with a content type by extension and a validator that a browser can revalidate against;
// no address, encoded or not, reaches a file outside the folder. Without the page the route says
// so, and the registration logs it once.
#include "CapturedLog.h"
#include "Gunzip.h"
#include "Host.Chain.h"
#include "Host.Docs.h"
#include "Http.Compression.h"
#include "LoopbackClient.h"
#include "LoopbackServer.h"
#include "ResponseBody.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vorn::test {
namespace {
namespace fs = std::filesystem;

// Written to both setup.json files outside the docs folder, so that a leak shows in a body
// whatever the status says.
constexpr const char* kSecret = "secret-settings-4f1e";

// Hands the request straight to the router: the path arrives as written, with no percent-decoding.
// Encoded addresses are therefore tested over a socket instead.
platform::THttpResponse Get(const platform::TRouter& ARouter, std::string APath,
                            platform::THeaderList AHeaders = {}) {
  platform::THttpRequest request;
  request.Method = "GET";
  request.Path = std::move(APath);
  request.Headers = std::move(AHeaders);
  return ARouter.Handle(request);
}

// An installation: bin/docs with the page and its files, a sub-folder, a link to a settings file,
// and settings files next to it and above it, where an address that climbs out would land.
class DocsRouteTest : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time out of each other's folder.
  fs::path FRoot = fs::temp_directory_path() / ("vorn-docs-" + std::to_string(::getpid()));
  fs::path FFolder = FRoot / "bin" / "docs";
  platform::TRouter FRouter;

  void SetUp() override {
    fs::remove_all(FRoot);
    fs::create_directories(FFolder / "sub");
    Write(FFolder / "index.html", "<!doctype html><title>reference</title>");
    Write(FFolder / "render.js", "render();");
    Write(FFolder / "look.css", "body{}");
    // The hex escape ends at P, which is no hex digit, so the file holds four bytes: 0x89, P, N
    // and G.
    Write(FFolder / "icon.png", "\x89PNG");
    Write(FFolder / "notes.txt", "notes");
    Write(FFolder / "LICENSE", "license");
    Write(FFolder / "sub" / "inner.js", "inner();");
    Write(FRoot / "bin" / "setup.json", kSecret);
    Write(FRoot / "setup.json", kSecret);
    // The target exists, so a 404 for linked.json comes from the link being left out and not from
    // a dangling one.
    fs::create_symlink(FRoot / "setup.json", FFolder / "linked.json");
    FRouter.SetPrefix("/api/vorn");
    // Has to follow the writes above: the route serves the files it finds in the folder at this
    // moment.
    RegisterDocsRoute(FRouter, "docs", FFolder.string());
  }
  void TearDown() override { fs::remove_all(FRoot); }
  static void Write(const fs::path& APath, const std::string& AText) {
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next request. Opening truncates, so writing to an existing name replaces its content.
    std::ofstream(APath, std::ios::binary) << AText;
  }
};

TEST_F(DocsRouteTest, ServesThePageAndTheFilesOfItsFolderWithTheirTypes) {
  const struct {
    const char* Path;
    const char* ContentType;
    const char* Body;
  } cases[] = {
      {"/api/vorn/docs", "text/html; charset=UTF-8", "<!doctype html><title>reference</title>"},
      {"/api/vorn/docs/render.js", "text/javascript; charset=UTF-8", "render();"},
      {"/api/vorn/docs/look.css", "text/css; charset=UTF-8", "body{}"},
      {"/api/vorn/docs/icon.png", "image/png", "\x89PNG"},
      {"/api/vorn/docs/notes.txt", "text/plain; charset=UTF-8", "notes"},
      {"/api/vorn/docs/LICENSE", "application/octet-stream", "license"},
  };
  for (const auto& c : cases) {
    const auto answer = Get(FRouter, c.Path);
    EXPECT_EQ(answer.Status, 200) << c.Path;
    EXPECT_EQ(answer.ContentType, c.ContentType) << c.Path;
    EXPECT_EQ(BodyText(answer), c.Body) << c.Path;
    // With no-cache a browser may keep the file but must ask again before using it, which is what
    // the ETag checked below is for.
    EXPECT_EQ(answer.Header("Cache-Control"), "no-cache") << c.Path;
    EXPECT_EQ(answer.Header("X-Content-Type-Options"), "nosniff") << c.Path;
    EXPECT_FALSE(answer.Header("ETag").empty()) << c.Path;
  }
}

TEST_F(DocsRouteTest, AnswersNotFoundForAnythingButAFileListedAtStart) {
  // SetUp has already registered the route, so this file is on disk but not among the listed ones.
  Write(FFolder / "later.js", "added after start");
  // Some of these names do exist: index.html answers only at the page's own address, and
  // sub/inner.js lies below the folder. Names match exactly, so another case or a trailing blank
  // misses.
  const char* refused[] = {
      "/api/vorn/docs/missing.js",
      "/api/vorn/docs/later.js",
      "/api/vorn/docs/index.html",
      "/api/vorn/docs/sub",
      "/api/vorn/docs/sub/inner.js",
      "/api/vorn/docs/..",
      "/api/vorn/docs/.",
      "/api/vorn/docs/../setup.json",
      "/api/vorn/docs/../../setup.json",
      "/api/vorn/docs/..\\setup.json",
      "/api/vorn/docs/RENDER.JS",
      "/api/vorn/docs/render.js ",
      "/api/vorn/docs/linked.json",
  };
  for (const char* path : refused) {
    const auto answer = Get(FRouter, path);
    EXPECT_EQ(answer.Status, 404) << path;
    // The same body for each refusal, so the answer does not tell an existing file from a missing
    // one.
    EXPECT_EQ(BodyText(answer), "Not Found") << path;
  }
  // A file that goes after start is not found either.
  fs::remove(FFolder / "render.js");
  // Being listed is not enough: the file must still be there when it is asked for.
  EXPECT_EQ(Get(FRouter, "/api/vorn/docs/render.js").Status, 404);
}

// The server decodes the target before routing: encoded slashes and dots make no way out either.
TEST_F(DocsRouteTest, EncodedClimbsOverTheWireServeNothingOutsideTheFolder) {
  const auto server = ServeOnLoopback(FRouter);
  // Once decoded, "..%2Fsetup.json" points at bin/setup.json and "..%2F..%2Fsetup.json" at the one
  // in the root, both of which exist. The %00 becomes a NUL, where a path handled as a C string
  // would end and find render.js.
  for (const char* target : {
           "/api/vorn/docs/..%2F..%2Fsetup.json",
           "/api/vorn/docs/..%2Fsetup.json",
           "/api/vorn/docs/%2e%2e/setup.json",
           "/api/vorn/docs/%2E%2E%2F%2E%2E%2Fsetup.json",
           "/api/vorn/docs/..%5C..%5Csetup.json",
           "/api/vorn/docs/%2e%2e",
           "/api/vorn/docs/render.js%00.png",
           "/api/vorn/docs/sub%2Finner.js",
           "/api/vorn/docs/../../setup.json",
       }) {
    const auto answer =
        RawExchange(server->Port(), std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(answer) << target;
    EXPECT_EQ(answer->Status, 404) << target;
    EXPECT_EQ(answer->Body.find(kSecret), std::string::npos) << target;
  }
  // A plain name on the same server is served, so the 404s above do not come from a wrong prefix
  // or an absent route.
  const auto served =
      RawExchange(server->Port(), "GET /api/vorn/docs/render.js HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->Status, 200);
  EXPECT_EQ(served->Body, "render();");
}

TEST_F(DocsRouteTest, AMatchingETagAnswersNotModifiedUntilTheFileChanges) {
  for (const char* path : {"/api/vorn/docs", "/api/vorn/docs/render.js"}) {
    const auto first = Get(FRouter, path);
    const std::string tag = first.Header("ETag");
    ASSERT_FALSE(tag.empty()) << path;
    // Three forms that must match: the tag alone, the tag as second entry of a list, and the star,
    // which stands for whatever version exists.
    for (const std::string& ifNoneMatch : {tag, "\"other\", " + tag, std::string("*")}) {
      const auto again = Get(FRouter, path, {{"If-None-Match", ifNoneMatch}});
      EXPECT_EQ(again.Status, 304) << path << " " << ifNoneMatch;
      EXPECT_EQ(BodyText(again), "") << path;
      EXPECT_EQ(again.Header("ETag"), tag) << path;
    }
    EXPECT_EQ(Get(FRouter, path, {{"If-None-Match", "\"other\""}}).Status, 200) << path;
  }
  const std::string before = Get(FRouter, "/api/vorn/docs/render.js").Header("ETag");
  // The length changes too, from 9 to 14 bytes, so the two versions differ in size even if both
  // writes get the same file time.
  Write(FFolder / "render.js", "render(again);");
  const auto changed = Get(FRouter, "/api/vorn/docs/render.js", {{"If-None-Match", before}});
  EXPECT_EQ(changed.Status, 200);
  EXPECT_EQ(BodyText(changed), "render(again);");
  EXPECT_NE(changed.Header("ETag"), before);
}

TEST_F(DocsRouteTest, BehindTheGlobalChainAFileGoesGzippedAndRevalidatesUnderItsOwnTag) {
  std::string script;
  // Numbered lines of 11 bytes and up, added until the text reaches 20000 bytes: long and
  // repetitive, so that gzip has something to gain.
  for (int i = 0; script.size() < 20000; ++i) script += "render(" + std::to_string(i) + ");\n";
  Write(FFolder / "render.js", script);
  // The fixture's router has no chain, so this test builds its own and puts the chain in before
  // the route.
  platform::TRouter router;
  router.SetPrefix("/api/vorn");
  UseGlobalChain(router, {});
  RegisterDocsRoute(router, "docs", FFolder.string());
  const std::string path = "/api/vorn/docs/render.js";
  const std::string tag = Get(router, path).Header("ETag");
  auto encoded = Get(router, path, {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(encoded.Header("Content-Encoding"), "gzip");
  // The gzipped bytes are another representation of the file, so they carry a tag of their own,
  // derived from the plain one.
  EXPECT_EQ(encoded.Header("ETag"), platform::GzipTag(tag));
  ASSERT_TRUE(encoded.BodyStream);
  // The gzipped body is produced piece by piece; it is whole, and can be unpacked, only once Fill
  // returns false.
  while (encoded.BodyStream->Fill(encoded.Body)) {
  }
  EXPECT_EQ(Gunzip(encoded.Body), script);
  // A browser sends back the tag it was given, here the gzip one, and that has to match although
  // the file's plain tag is different.
  const auto again =
      Get(router, path, {{"Accept-Encoding", "gzip"}, {"If-None-Match", platform::GzipTag(tag)}});
  EXPECT_EQ(again.Status, 304);
  EXPECT_EQ(again.Header("ETag"), platform::GzipTag(tag));
}

TEST_F(DocsRouteTest, ThePageWithATrailingSlashRedirectsWhereItsRelativeAddressesResolve) {
  // Location is relative to the requested address. From /api/vorn/docs/ one step up gives
  // /api/vorn/, and "docs" lands on the page. With two slashes the empty segment is a level of its
  // own, so it takes two steps.
  const std::pair<const char*, const char*> cases[] = {
      {"/api/vorn/docs/", "../docs"},
      {"/api/vorn/docs//", "../../docs"},
  };
  for (const auto& [path, location] : cases) {
    const auto answer = Get(FRouter, path);
    EXPECT_EQ(answer.Status, 301) << path;
    EXPECT_EQ(answer.Header("Location"), location) << path;
  }
}

TEST(DocsRoute, WithoutItsFilesThePageSaysSoAndTheMissingFolderIsLoggedOnce) {
  const fs::path missing = fs::temp_directory_path() / "vorn-docs-never-installed";
  fs::remove_all(missing);
  // Must exist before the registration, which is when the message is logged.
  TCapturedLog log;
  platform::TRouter router;
  router.SetPrefix("/api/vorn");
  RegisterDocsRoute(router, "docs", missing.string());
  // Repeated requests must not log the message again; the search at the end would find a second
  // one.
  for (int i = 0; i < 3; ++i) {
    const auto page = Get(router, "/api/vorn/docs");
    EXPECT_EQ(page.Status, 503);
    EXPECT_EQ(page.Body, R"({"error":"The reference page is not installed on this server"})");
    EXPECT_EQ(Get(router, "/api/vorn/docs/swagger-ui-bundle.js").Status, 404);
  }
  const std::string text = log.Text();
  const std::string expected = "The reference page is not installed: " + missing.string() +
                               " has no index.html; GET /api/vorn/docs answers 503";
  const auto at = text.find(expected);
  EXPECT_NE(at, std::string::npos) << text;
  // Starts behind the first message, whose own text also contains the words searched for.
  EXPECT_EQ(text.find("not installed", at + expected.size()), std::string::npos) << text;
}

}  // namespace
}  // namespace vorn::test

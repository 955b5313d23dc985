// The reference page in a real browser against the real vorn-server: headless Chromium loads
// /api/vorn/docs without a token, the renderer runs, and every path of the OpenAPI document the
// service serves shows on the page. Everything the page asked for, it asked of the service
// itself: the browser's own network log says so.

#include "AuthStandIn.h"
#include "Chromium.h"
#include "LoopbackClient.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// The text of a document without its tags: the renderer breaks long paths with <wbr>.
std::string TextOf(const std::string& ADom) {
  std::string text;
  bool inTag = false;
  for (char c : ADom) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') inTag = false;
  }
  return text;
}

TEST(BrowserDocs, ThePageShowsEveryPathOfTheServedDocumentAndAsksOnlyTheService) {
  TTempFolder folder;
  TChromium chromium(folder.Path());
  if (!chromium.Starts())
    GTEST_SKIP() << "headless Chromium cannot start here (install the Debian package chromium): "
                 << chromium.Errors().substr(0, 600);
  if (!VORN_DOCS_BUILT)
    GTEST_SKIP() << "this build has no reference page (npm was not found, or VORN_BUILD_DOCS=OFF)";

  TAuthStandIn auth;
  const fs::path settings = folder.Path() / "setup.json";
  std::ofstream(settings) << boost::json::serialize(
      boost::json::object{{"urlBase", auth.BaseUrl()},
                          {"urlBaseExterna", auth.BaseUrl()},
                          {"integraEmpenhoFlow", false}});
  TServerProcess server(VORN_SERVER_EXECUTABLE, folder.Path() / "server",
                        {"--setup", settings.string(), "--threads", "4"});
  ASSERT_TRUE(server.WaitForStderr("serving on")) << server.Stderr();
  const std::string service = "http://127.0.0.1:" + std::to_string(server.Port());

  const auto served =
      RawExchange(server.Port(), "GET /api/vorn/openapi.json HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(served);
  ASSERT_EQ(served->Status, 200) << served->Body;
  const auto document = boost::json::parse(served->Body);
  std::vector<std::string> paths;
  for (const auto& path : document.at("paths").as_object()) paths.emplace_back(path.key());
  ASSERT_GT(paths.size(), 10u);

  // The address with a trailing slash is sent on to the page's own address.
  const std::pair<const char*, const char*> cases[] = {{"/api/vorn/docs", "page.netlog.json"},
                                                       {"/api/vorn/docs/", "slash.netlog.json"}};
  for (const auto& [address, log] : cases) {
    SCOPED_TRACE(address);
    const auto netLog = folder.Path() / log;
    const auto dom = chromium.Dom(service + address, netLog);
    ASSERT_TRUE(dom.has_value()) << chromium.Errors().substr(0, 600);
    const std::string text = TextOf(*dom);
    for (const auto& path : paths) EXPECT_NE(text.find(path), std::string::npos) << path;

    // Chromium's own requests (updates, accounts) start from no page; the page's name its origin.
    const auto exchanges = NetLogExchanges(netLog);
    std::map<std::string, std::string> asked;  // what the page asked for -> the answer's first line
    for (const auto& exchange : exchanges) {
      if (exchange.Initiator != service) continue;
      EXPECT_TRUE(exchange.Url.starts_with(service + "/")) << "the page asked " << exchange.Url;
      asked.emplace(exchange.Url.substr(service.size()), exchange.StatusLine);
    }
    for (const char* file : {"/api/vorn/docs/swagger-ui.css", "/api/vorn/docs/swagger-ui-bundle.js",
                             "/api/vorn/docs/reference.js", "/api/vorn/openapi.json"})
      EXPECT_EQ(asked[file], "HTTP/1.1 200 OK") << file << ": " << Describe(exchanges);
  }
}

}  // namespace
}  // namespace vorn::test

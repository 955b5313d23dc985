// Cross-origin calls from a real browser against the real vorn-server: a page reads a token route
// with credentials and an Authorization header, so headless Chromium first asks with a preflight.
// From the allowed origin the read succeeds; from another origin the browser refuses it after the
// preflight, and the request itself never reaches the service. What went over the wire is taken
// from the browser's own network log.

#include "AuthStandIn.h"
#include "Chromium.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// The requests to AUrl in a network log, in the order the browser started them.
std::vector<TExchange> ExchangesWith(const fs::path& ANetLog, const std::string& AUrl) {
  std::vector<TExchange> exchanges;
  for (auto& exchange : NetLogExchanges(ANetLog))
    if (exchange.Url == AUrl) exchanges.push_back(std::move(exchange));
  return exchanges;
}

// The page's script fetches the URL its own address names in "service" and writes the outcome
// into the document.
constexpr const char* kPage = R"(<!doctype html><html><body><pre id="outcome">pending</pre><script>
const outcome = document.getElementById('outcome');
const service = new URLSearchParams(location.search).get('service');
fetch(service, {credentials: 'include', headers: {Authorization: 'Bearer browser-token'}})
  .then(async answer => { outcome.textContent = 'status ' + answer.status + ' body ' + await answer.text(); })
  .catch(error => { outcome.textContent = 'refused ' + error.name; });
</script></body></html>)";

TEST(BrowserCORS, AllowedOriginReadsTheAnswerAfterAPreflightAndAnotherOriginIsRefused) {
  TTempFolder folder;
  TChromium chromium(folder.Path());
  if (!chromium.Starts())
    GTEST_SKIP() << "headless Chromium cannot start here (install the Debian package chromium): "
                 << chromium.Errors().substr(0, 600);

  TAuthStandIn auth;  // confirms every token
  // Two loopback servers of the page, each port an origin of its own.
  TAuthStandIn allowedServer, otherServer;
  for (auto* pages : {&allowedServer, &otherServer})
    pages->Route("/page.html", [](const TStandInRequest&) {
      return TStandInAnswer{200, "", "text/html; charset=utf-8", kPage, {}, 0};
    });
  const std::string allowed = "http://127.0.0.1:" + std::to_string(allowedServer.Port());
  const std::string other = "http://127.0.0.1:" + std::to_string(otherServer.Port());

  const fs::path settings = folder.Path() / "setup.json";
  std::ofstream(settings) << boost::json::serialize(
      boost::json::object{{"urlBase", auth.BaseUrl()},
                          {"urlBaseExterna", auth.BaseUrl()},
                          {"integraEmpenhoFlow", false},
                          {"origensPermitidas", boost::json::array{boost::json::string(allowed)}}});
  TServerProcess server(VORN_SERVER_EXECUTABLE, folder.Path() / "server",
                        {"--setup", settings.string(), "--threads", "4"});
  ASSERT_TRUE(server.WaitForStderr("serving on")) << server.Stderr();
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/api/vorn/log";

  // An exchange with the service as the browser's network log should show it.
  struct TExpected {
    const char* Method;
    const char* StatusLine;
    std::string AllowOrigin;
  };
  const struct {
    const char* Name;
    std::string Origin;
    const char* Outcome;  // how the page's text begins
    std::vector<TExpected> Exchanges;
  } cases[] = {
      {"allowed origin",
       allowed,
       "status 200 body [",
       {{"OPTIONS", "HTTP/1.1 204 No Content", allowed}, {"GET", "HTTP/1.1 200 OK", allowed}}},
      {"other origin", other, "refused TypeError", {{"OPTIONS", "HTTP/1.1 204 No Content", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto netLog = folder.Path() / (std::string(c.Name) + ".netlog.json");
    const auto dom = chromium.Dom(c.Origin + "/page.html?service=" + url, netLog);
    ASSERT_TRUE(dom.has_value()) << chromium.Errors().substr(0, 600);
    const auto start = dom->find("<pre id=\"outcome\">");
    ASSERT_NE(start, std::string::npos) << *dom;
    EXPECT_EQ(dom->substr(start + 18, std::string(c.Outcome).size()), c.Outcome) << *dom;

    const auto exchanges = ExchangesWith(netLog, url);
    ASSERT_EQ(exchanges.size(), c.Exchanges.size()) << Describe(exchanges);
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
      EXPECT_EQ(exchanges[i].Method, c.Exchanges[i].Method) << Describe(exchanges);
      EXPECT_EQ(exchanges[i].StatusLine, c.Exchanges[i].StatusLine) << Describe(exchanges);
      EXPECT_EQ(exchanges[i].AllowOrigin, c.Exchanges[i].AllowOrigin) << Describe(exchanges);
    }
  }
}

}  // namespace
}  // namespace vorn::test

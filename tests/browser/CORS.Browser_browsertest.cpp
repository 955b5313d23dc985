// Cross-origin calls from a real browser against the real vorn-server: a page reads a token route
// with credentials and an Authorization header, so headless Chromium first asks with a preflight.
// From the allowed origin the read succeeds; from another origin the browser refuses it after the
// preflight, and the request itself never reaches the service. What went over the wire is taken
// from the browser's own network log.

#include "AuthStandIn.h"
#include "ServerProcess.h"
#include "Text.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Runs ACommand through the shell; its standard output, or nullopt when it did not end with 0.
std::optional<std::string> Output(const std::string& ACommand) {
  FILE* pipe = ::popen(ACommand.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  std::array<char, 4096> buffer;
  while (const auto count = std::fread(buffer.data(), 1, buffer.size(), pipe))
    output.append(buffer.data(), count);
  return ::pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
}

// Headless Chromium, one process per page, each with a profile of its own (so no preflight is
// answered from a cache). The virtual time budget lets the page's fetch finish before the
// document is printed.
class TChromium {
 public:
  explicit TChromium(fs::path AFolder) : FFolder(std::move(AFolder)) {}

  // The document after the page's scripts ran; ANetLog receives the browser's network log.
  std::optional<std::string> Dom(const std::string& AUrl, const fs::path& ANetLog) {
    const auto profile = FFolder / ("profile-" + std::to_string(++FRuns));
    return Output(
        "timeout 90 chromium --headless=new --no-sandbox --disable-gpu "
        "--disable-dev-shm-usage --no-first-run --user-data-dir='" +
        profile.string() + "' --virtual-time-budget=10000 --log-net-log='" + ANetLog.string() +
        "' --dump-dom '" + AUrl + "' 2>>'" + (FFolder / "chromium.err").string() + "'");
  }

  std::string Errors() const { return ReadTextFile(FFolder / "chromium.err"); }

 private:
  fs::path FFolder;
  int FRuns = 0;
};

// One request the browser sent to a URL, as its network log shows it.
struct TExchange {
  std::string Method;
  std::string StatusLine;   // first line of the answer; empty when none came
  std::string AllowOrigin;  // its Access-Control-Allow-Origin; empty when absent
};

// The value of the header named AName in a list of "Name: value" lines; empty when absent.
std::string HeaderValue(const boost::json::array& AHeaders, std::string_view AName) {
  for (const auto& header : AHeaders) {
    const std::string_view line = header.as_string();
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && platform::SameText(line.substr(0, colon), AName))
      return std::string(platform::Trim(line.substr(colon + 1)));
  }
  return "";
}

// The requests to AUrl in a network log, in the order the browser started them.
std::vector<TExchange> ExchangesWith(const fs::path& ANetLog, const std::string& AUrl) {
  const auto log = boost::json::parse(ReadTextFile(ANetLog)).as_object();
  const auto& types = log.at("constants").at("logEventTypes").as_object();
  const auto startJob = types.at("URL_REQUEST_START_JOB").to_number<std::int64_t>();
  const auto answer = types.at("HTTP_TRANSACTION_READ_RESPONSE_HEADERS").to_number<std::int64_t>();
  std::vector<TExchange> exchanges;
  std::vector<std::int64_t> sources;  // the log's source of each exchange
  // Text of a parameter of an event; empty when it has none.
  const auto text = [](const boost::json::object& AParams, const char* AName) {
    const auto* value = AParams.if_contains(AName);
    return value && value->is_string() ? std::string(value->get_string()) : std::string();
  };
  for (const auto& item : log.at("events").as_array()) {
    const auto& event = item.as_object();
    const auto* params = event.if_contains("params");
    if (!params || !params->is_object()) continue;
    const auto type = event.at("type").to_number<std::int64_t>();
    const auto source = event.at("source").at("id").to_number<std::int64_t>();
    const auto* headers = params->as_object().if_contains("headers");
    if (type == startJob && text(params->as_object(), "url") == AUrl) {
      exchanges.push_back({text(params->as_object(), "method"), "", ""});
      sources.push_back(source);
    } else if (type == answer && headers && headers->is_array() && !headers->get_array().empty()) {
      for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i] == source && exchanges[i].StatusLine.empty()) {
          exchanges[i].StatusLine = std::string(headers->get_array().front().as_string());
          exchanges[i].AllowOrigin =
              HeaderValue(headers->get_array(), "Access-Control-Allow-Origin");
        }
    }
  }
  return exchanges;
}

std::string Describe(const std::vector<TExchange>& AExchanges) {
  std::string text;
  for (const auto& e : AExchanges)
    text += e.Method + " -> " + e.StatusLine + " (allow-origin: " + e.AllowOrigin + "); ";
  return text;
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

class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vorn-browser-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    FPath = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
  }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

TEST(BrowserCORS, AllowedOriginReadsTheAnswerAfterAPreflightAndAnotherOriginIsRefused) {
  TTempFolder folder;
  TChromium chromium(folder.Path());
  const auto probe = chromium.Dom("data:text/html,<p>chromium-ready</p>", folder.Path() / "probe");
  if (!probe || probe->find("chromium-ready") == std::string::npos)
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

  const struct {
    const char* Name;
    std::string Origin;
    const char* Outcome;  // how the page's text begins
    std::vector<TExchange> Exchanges;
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

/*
 * Runs Chromium through the shell and turns what it leaves behind into data the tests can compare.
 * Each page load goes through one command whose standard output is the page's document, while its
 * errors collect in one file shared by all runs of the same folder. The network log is a second
 * result: the browser writes it during the run, and it is parsed afterwards in a separate step. A
 * load must therefore have ended before its log is read.
 */
#include "Chromium.h"

#include "Text.h"
#include "TextFile.h"

#include <boost/json.hpp>

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace vorn::test {

namespace fs = std::filesystem;

namespace {

// Runs ACommand through the shell; its standard output, or nullopt when it did not end with 0.
std::optional<std::string> Output(const std::string& ACommand) {
  FILE* pipe = ::popen(ACommand.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  std::array<char, 4096> buffer;
  while (const auto count = std::fread(buffer.data(), 1, buffer.size(), pipe))
    output.append(buffer.data(), count);
  // The status is known only once the pipe is closed, so output already read is dropped when the
  // command failed.
  return ::pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
}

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

}  // namespace

TTempFolder::TTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "vorn-browser-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, which is why the pattern is a mutable
  // string and becomes the path only afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  FPath = pattern;
}

TTempFolder::~TTempFolder() {
  // The overload taking an error code does not throw on a failed removal, which a destructor must
  // not let out.
  std::error_code ignored;
  fs::remove_all(FPath, ignored);
}

bool TChromium::Starts() {
  const auto probe = Dom("data:text/html,<p>chromium-ready</p>", FFolder / "probe");
  return probe && probe->find("chromium-ready") != std::string::npos;
}

std::optional<std::string> TChromium::Dom(const std::string& AUrl, const fs::path& ANetLog) {
  // The counter rises before use, so the first run gets profile-1 and no two runs of this object
  // share a profile.
  const auto profile = FFolder / ("profile-" + std::to_string(++FRuns));
  // The single quotes keep the shell from acting on ? and & in the address. A run cut off after 90
  // seconds ends with a non-zero status and so yields nullopt.
  return Output(
      "timeout 90 chromium --headless=new --no-sandbox --disable-gpu "
      "--disable-dev-shm-usage --no-first-run --user-data-dir='" +
      profile.string() + "' --virtual-time-budget=10000 --log-net-log='" + ANetLog.string() +
      "' --dump-dom '" + AUrl + "' 2>>'" + (FFolder / "chromium.err").string() + "'");
}

std::string TChromium::Errors() const {
  return ReadTextFile(FFolder / "chromium.err");
}

std::vector<TExchange> NetLogExchanges(const fs::path& ANetLog) {
  const auto log = boost::json::parse(ReadTextFile(ANetLog)).as_object();
  const auto& types = log.at("constants").at("logEventTypes").as_object();
  // Event types are numbers in the log, so their values are looked up by name in the table the
  // same log carries.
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
    // The end of a job is logged under the same type, without a URL.
    if (type == startJob && !text(params->as_object(), "url").empty()) {
      const auto& start = params->as_object();
      exchanges.push_back(
          {text(start, "url"), text(start, "method"), text(start, "initiator"), "", ""});
      // Kept in step with exchanges: index i in both means the same request.
      sources.push_back(source);
    } else if (type == answer && headers && headers->is_array() && !headers->get_array().empty()) {
      // One source can start several jobs in turn, as on a redirect. The first answer fills the
      // first entry, and the next skips it because its status line is set.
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
    text +=
        e.Method + " " + e.Url + " -> " + e.StatusLine + " (allow-origin: " + e.AllowOrigin + "); ";
  return text;
}

}  // namespace vorn::test

#pragma once
// Headless Chromium for the browser tests: one process per page, each with a profile of its own
// (so nothing is answered from a cache), and what went over the wire read from the browser's own
// network log.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn::test {

// A folder of the test's own, removed with everything in it at the end.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

class TChromium {
 public:
  // Profiles, network logs and Chromium's stderr go below AFolder.
  explicit TChromium(std::filesystem::path AFolder) : FFolder(std::move(AFolder)) {}

  // True when headless Chromium starts and prints a page here.
  bool Starts();
  // The document after the page's scripts ran: the virtual time budget lets the page's requests
  // finish before it is printed. ANetLog receives the browser's network log.
  std::optional<std::string> Dom(const std::string& AUrl, const std::filesystem::path& ANetLog);
  std::string Errors() const;

 private:
  std::filesystem::path FFolder;
  int FRuns = 0;
};

// One request the browser started, as its network log shows it.
struct TExchange {
  std::string Url;
  std::string Method;
  // The origin of the page that started it; "not an origin" for a navigation and for the
  // browser's own requests (updates, accounts), which no page started.
  std::string Initiator;
  std::string StatusLine;   // first line of the answer; empty when none came
  std::string AllowOrigin;  // its Access-Control-Allow-Origin; empty when absent
};

// Every request of a network log, in the order the browser started them.
std::vector<TExchange> NetLogExchanges(const std::filesystem::path& ANetLog);

// The exchanges as one line each, for a failure message.
std::string Describe(const std::vector<TExchange>& AExchanges);

}  // namespace vorn::test

#pragma once
// Test helpers of the notifier: waiting for its cycles, the messages of its log (local times come
// from TestClock.h).

#include "Eventually.h"
#include "Notificacao.Empenho.Liquidado.h"
#include "Notificacao.Log.h"
#include "TestClock.h"

#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test {

// Waits until ANotifier has run ACount cycles; false when it has not within minutes.
inline bool AwaitCycles(const TNotificacaoEmpenhoLiquidado& ANotifier, std::size_t ACount) {
  return Eventually([&] { return ANotifier.CyclesRun() >= ACount; }, std::chrono::minutes(2));
}

// Starts ANotifier and waits for its first cycle, which runs on the timer's thread.
inline bool StartAndAwaitFirstCycle(TNotificacaoEmpenhoLiquidado& ANotifier) {
  ANotifier.Start();
  return AwaitCycles(ANotifier, 1);
}

// The messages of the log file in order; a message with line breaks of its own is one entry.
inline std::vector<std::string> LoggedMessages(const TNotificacaoLog& ALog) {
  std::ifstream in(ALog.FilePath(), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  static const std::regex kStamp(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: )");
  std::vector<std::string> messages;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    std::smatch stamp;
    if (std::regex_search(line, stamp, kStamp) || messages.empty())
      messages.push_back(stamp.empty() ? line : stamp.suffix().str());
    else
      messages.back() += "\r\n" + line;
  }
  return messages;
}

// A fresh folder for a test's log, removed with the object.
class TLogFolder {
 public:
  explicit TLogFolder(const std::string& AName)
      : FPath(std::filesystem::temp_directory_path() / AName) {
    std::filesystem::remove_all(FPath);
  }
  ~TLogFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  std::string Path() const { return FPath.string(); }

 private:
  std::filesystem::path FPath;
};

}  // namespace vorn::test

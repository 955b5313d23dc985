/*
 * Writes log lines by opening, appending to and closing the file anew for each one, so no handle
 * is held between lines. Write builds the whole line first and hands it to AppendLine in one
 * piece; when that fails, the line goes to standard error instead.
 */
#include "Notificacao.Log.h"

#include "Settings.Paths.h"
#include "Text.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace vorn {
namespace {

// One write() on a file opened for appending: lines of several writers (threads or processes)
// never interleave, and nothing already in the file is read or rewritten.
bool AppendLine(const std::string& APath, const std::string& ALine) {
  const int file = ::open(APath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return false;
  const ssize_t written = ::write(file, ALine.data(), ALine.size());
  const bool closed = ::close(file) == 0;
  // A short write counts as a failure, as does an error reported only on closing.
  return written == static_cast<ssize_t>(ALine.size()) && closed;
}

}  // namespace

TNotificacaoLog::TNotificacaoLog(std::string AFolder, TClock AClock)
    : FFolder(AFolder.empty() ? ApplicationFolder() + "logs" : std::move(AFolder)),
      FClock(std::move(AClock)) {}

std::string TNotificacaoLog::FilePath() const {
  return (std::filesystem::path(FFolder) / kFileName).string();
}

std::string TNotificacaoLog::Timestamp(std::chrono::system_clock::time_point ATime) {
  return platform::LocalDateTimeText(ATime);
}

void TNotificacaoLog::Write(const std::string& AMessage) noexcept {
  // Write is noexcept, so an exception leaving it would end the process; building the line and the
  // path can raise, hence the catch-all.
  try {
    const std::string line = Timestamp(FClock()) + ": " + AMessage + "\r\n";
    std::error_code ec;
    // The error is ignored here because a folder that could not be made shows up when the file is
    // opened.
    std::filesystem::create_directories(FFolder, ec);
    if (!AppendLine(FilePath(), line))
      std::fprintf(stderr, "vorn notifier: cannot write %s (%s): %s", FilePath().c_str(),
                   std::strerror(errno), line.c_str());
  } catch (...) {
    std::fputs("vorn notifier: a log line was lost\n", stderr);
  }
}

}  // namespace vorn

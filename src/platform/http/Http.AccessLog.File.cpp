/*
 * Appends formatted log records to one file per local day, changing files when a record's own time
 * falls on another day. base_sink holds its mutex around sink_it_ and flush_, so the day, size and
 * full flag need no further lock.
 */
#include "Http.AccessLog.File.h"

#include "Http.AccessLog.h"
#include "Text.h"

#include <spdlog/spdlog.h>

#include <ctime>
#include <filesystem>

namespace vorn::platform {

TAccessLogFileSink::TAccessLogFileSink(std::string AFolder, std::string AExecutableName,
                                       std::uint64_t AMaxSize)
    : FFolder(std::move(AFolder)), FExecutableName(std::move(AExecutableName)), FMaxSize(AMaxSize) {
  OpenDay(spdlog::log_clock::now());
}

void TAccessLogFileSink::OpenDay(spdlog::log_clock::time_point ATime) {
  std::tm day = LocalTime(ATime);
  auto name = std::filesystem::path(FFolder) / AccessLogFileName(FExecutableName, day);
  // Passing false appends instead of truncating, so a restart continues the day's file and FSize
  // starts from its present length.
  FFile.open(name.string(), false);
  FDay = day.tm_year * 1000 + day.tm_yday;
  FSize = FFile.size();
  // A file already at its limit (the server restarted during that day) got its last line then.
  FFull = FSize >= FMaxSize;
}

void TAccessLogFileSink::sink_it_(const spdlog::details::log_msg& AMessage) {
  std::tm day = LocalTime(AMessage.time);
  if (day.tm_year * 1000 + day.tm_yday != FDay) OpenDay(AMessage.time);
  if (FFull) return;
  spdlog::memory_buf_t line;
  formatter_->format(AMessage, line);
  // With a limit of 1000 and 990 bytes written, a 20-byte line is replaced by the notice, and
  // FFull then drops records until OpenDay sets it anew.
  if (FSize + line.size() > FMaxSize) {
    FFull = true;
    std::string notice = "access log: this file reached its limit of " + std::to_string(FMaxSize) +
                         " bytes; the other requests of the day are not recorded";
    spdlog::warn("{} ({})", notice, FFile.filename());
    line.clear();
    notice += '\n';
    line.append(notice.data(), notice.data() + notice.size());
  }
  FFile.write(line);
  FSize += line.size();
}

void TAccessLogFileSink::flush_() {
  FFile.flush();
}

}  // namespace vorn::platform

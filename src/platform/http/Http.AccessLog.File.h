#pragma once
// The access log's files: one a day, named by AccessLogFileName and appended to. A day's file
// stops growing at a size limit: it then gets one last line saying so, and the records of the
// rest of that day are dropped, so that a flood of requests cannot fill the disk.

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace vorn::platform {

class TAccessLogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Opens today's file in AFolder (created when missing); raises when it cannot.
  TAccessLogFileSink(std::string AFolder, std::string AExecutableName, std::uint64_t AMaxSize);

 protected:
  void sink_it_(const spdlog::details::log_msg& AMessage) override;
  void flush_() override;

 private:
  void OpenDay(spdlog::log_clock::time_point ATime);

  std::string FFolder;
  std::string FExecutableName;
  std::uint64_t FMaxSize;
  spdlog::details::file_helper FFile;
  int FDay = -1;  // year * 1000 + day of the year of the open file
  std::uint64_t FSize = 0;
  bool FFull = false;
};

}  // namespace vorn::platform

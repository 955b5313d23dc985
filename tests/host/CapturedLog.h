#pragma once
// Takes the place of the default logger while it lives, keeping what is logged as text. For one
// test at a time.

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>

namespace vorn::test {

class TCapturedLog {
 public:
  TCapturedLog() : FPrevious(spdlog::default_logger()) {
    auto logger = std::make_shared<spdlog::logger>(
        "captured", std::make_shared<spdlog::sinks::ostream_sink_mt>(FText));
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(std::move(logger));
  }
  ~TCapturedLog() { spdlog::set_default_logger(FPrevious); }
  TCapturedLog(const TCapturedLog&) = delete;
  TCapturedLog& operator=(const TCapturedLog&) = delete;

  std::string Text() {
    spdlog::default_logger()->flush();
    return FText.str();
  }

 private:
  std::ostringstream FText;
  std::shared_ptr<spdlog::logger> FPrevious;
};

}  // namespace vorn::test

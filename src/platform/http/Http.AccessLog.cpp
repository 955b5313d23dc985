#include "Http.AccessLog.h"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/daily_file_sink.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace vorn::platform {
namespace {

constexpr std::array<const char*, 12> kMonths = {"janeiro",  "fevereiro", "março",    "abril",
                                                 "maio",     "junho",     "julho",    "agosto",
                                                 "setembro", "outubro",   "novembro", "dezembro"};

std::string WithoutExtension(std::string_view AName) {
  auto dot = AName.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? AName : AName.substr(0, dot));
}

}  // namespace

std::string FormatAccessTime(std::chrono::system_clock::time_point ATime) {
  using namespace std::chrono;
  std::time_t seconds = system_clock::to_time_t(ATime);
  auto millis = duration_cast<milliseconds>(ATime.time_since_epoch()).count() % 1000;
  if (millis < 0) millis += 1000;
  std::tm t{};
  localtime_r(&seconds, &t);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d/%s/%04d %02d:%02d:%02d.%03d", t.tm_mday,
                kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<int>(millis));
  return buffer;
}

std::string FormatAccessLine(const TAccessRecord& ARecord) {
  return ARecord.ClientIp + " [" + FormatAccessTime(ARecord.Start) + "] " + ARecord.UserAgent +
         " \"" + ARecord.Method + " " + ARecord.Path + " " + ARecord.Version + "\" " +
         std::to_string(ARecord.Status) + " " + std::to_string(ARecord.ContentLength);
}

std::string AccessLogFileName(std::string_view AExecutableName, const std::tm& ADate) {
  char date[48];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", ADate.tm_year + 1900, ADate.tm_mon + 1,
                ADate.tm_mday);
  return "access_" + WithoutExtension(AExecutableName) + "_" + date + ".log";
}

struct TAccessLog::TImpl {
  std::shared_ptr<spdlog::details::thread_pool> Pool;
  std::shared_ptr<spdlog::async_logger> Logger;
};

TAccessLog::TAccessLog() : FImpl(std::make_unique<TImpl>()) {}
TAccessLog::~TAccessLog() {
  Close();
}

void TAccessLog::Open(const std::string& AFolder, std::string_view AExecutableName) {
  Close();
  std::filesystem::create_directories(AFolder);
  // The daily sink names files with strftime: the date goes through "%Y-%m-%d", and any "%" of
  // the executable's name is escaped.
  std::string name;
  for (char c : WithoutExtension(AExecutableName)) {
    name += c;
    if (c == '%') name += c;
  }
  auto pattern = (std::filesystem::path(AFolder) / ("access_" + name + "_%Y-%m-%d.log")).string();
  auto sink = std::make_shared<spdlog::sinks::daily_file_format_sink_mt>(pattern, 0, 0);
  FImpl->Pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
  FImpl->Logger = std::make_shared<spdlog::async_logger>("access", std::move(sink), FImpl->Pool,
                                                         spdlog::async_overflow_policy::block);
  FImpl->Logger->set_pattern("%v");
  FImpl->Logger->flush_on(spdlog::level::info);
}

void TAccessLog::Write(const TAccessRecord& ARecord) {
  if (FImpl->Logger) FImpl->Logger->info(FormatAccessLine(ARecord));
}

void TAccessLog::Close() {
  // The pool's destructor drains its queue before joining its thread.
  FImpl->Logger.reset();
  FImpl->Pool.reset();
}

TMiddleware AccessLogger(std::shared_ptr<TAccessLog> ALog) {
  return [ALog](THttpRequest& ARequest, THttpResponse& AResponse, const TNext& ANext) {
    auto start = std::chrono::system_clock::now();
    ANext();
    ALog->Write(TAccessRecord{ARequest.ClientIp, start, ARequest.Header("User-Agent"),
                              ARequest.Method, ARequest.Path, ARequest.Version, AResponse.Status,
                              AResponse.Body.size()});
  };
}

}  // namespace vorn::platform

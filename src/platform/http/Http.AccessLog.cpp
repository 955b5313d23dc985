#include "Http.AccessLog.h"

#include "Http.AccessLog.File.h"
#include "Text.h"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace vorn::platform {
namespace {

constexpr std::array<const char*, 12> kMonths = {"janeiro",  "fevereiro", "março",    "abril",
                                                 "maio",     "junho",     "julho",    "agosto",
                                                 "setembro", "outubro",   "novembro", "dezembro"};

// Longest text of a field in a line, escapes included.
constexpr std::size_t kShortField = 64;
constexpr std::size_t kUserAgentLimit = 512;
constexpr std::size_t kPathLimit = 1024;

std::string WithoutExtension(std::string_view AName) {
  auto dot = AName.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? AName : AName.substr(0, dot));
}

void AppendEscaped(std::string& AOut, std::string_view ABytes) {
  for (unsigned char c : ABytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    AOut += hex;
  }
}

// AText as it may stand in a line: control characters (C0, DEL, C1), bytes that are not UTF-8,
// and the quote and backslash of the request-line quoting become \xHH, so a field can neither
// break the line nor forge one; beyond ALimit bytes it is cut at a character and marked with the
// number of bytes left out.
std::string LogField(std::string_view AText, std::size_t ALimit) {
  std::string out;
  std::size_t pos = 0;
  while (pos < AText.size()) {
    std::size_t start = pos;
    std::uint32_t code = 0;
    std::string piece;
    if (!NextCodePoint(AText, pos, code)) {
      AppendEscaped(piece, AText.substr(start, 1));
      pos = start + 1;
    } else if (IsControlCharacter(code) || code == '"' || code == '\\') {
      AppendEscaped(piece, AText.substr(start, pos - start));
    } else {
      piece = AText.substr(start, pos - start);
    }
    if (out.size() + piece.size() > ALimit) {
      out += "...[+" + std::to_string(AText.size() - start) + " bytes]";
      break;
    }
    out += piece;
  }
  return out;
}

}  // namespace

std::string FormatAccessTime(std::chrono::system_clock::time_point ATime) {
  using namespace std::chrono;
  auto millis = duration_cast<milliseconds>(ATime.time_since_epoch()).count() % 1000;
  if (millis < 0) millis += 1000;
  const std::tm t = LocalTime(ATime);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d/%s/%04d %02d:%02d:%02d.%03d", t.tm_mday,
                kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<int>(millis));
  return buffer;
}

std::string FormatAccessLine(const TAccessRecord& ARecord) {
  return LogField(ARecord.ClientIp, kShortField) + " [" + FormatAccessTime(ARecord.Start) + "] " +
         LogField(ARecord.UserAgent, kUserAgentLimit) + " \"" +
         LogField(ARecord.Method, kShortField) + " " + LogField(ARecord.Path, kPathLimit) + " " +
         LogField(ARecord.Version, kShortField) + "\" " + std::to_string(ARecord.Status) + " " +
         std::to_string(ARecord.ContentLength);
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

void TAccessLog::Open(const std::string& AFolder, std::string_view AExecutableName,
                      std::uint64_t AMaxFileSize) {
  Close();
  std::filesystem::create_directories(AFolder);
  auto sink =
      std::make_shared<TAccessLogFileSink>(AFolder, std::string(AExecutableName), AMaxFileSize);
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

namespace {

// A streamed body whose record is written when it goes, with the bytes that reached the
// connection: all of them, or those sent before the answer broke off.
class TLoggedBody final : public IBodyStream {
 public:
  TLoggedBody(std::shared_ptr<IBodyStream> ABody, std::shared_ptr<TAccessLog> ALog,
              TAccessRecord ARecord)
      : FBody(std::move(ABody)), FLog(std::move(ALog)), FRecord(std::move(ARecord)) {}
  ~TLoggedBody() override {
    FBody.reset();  // what the body holds goes before the line is queued
    FLog->Write(FRecord);
  }
  TLoggedBody(const TLoggedBody&) = delete;
  TLoggedBody& operator=(const TLoggedBody&) = delete;

  bool Fill(std::string& ABuffer) override { return FBody->Fill(ABuffer); }
  void Sent(std::uint64_t ABytes) override {
    FRecord.ContentLength = static_cast<std::size_t>(ABytes);
    FBody->Sent(ABytes);
  }

 private:
  std::shared_ptr<IBodyStream> FBody;
  std::shared_ptr<TAccessLog> FLog;
  TAccessRecord FRecord;
};

}  // namespace

TMiddleware AccessLogger(std::shared_ptr<TAccessLog> ALog) {
  return [ALog](THttpRequest& ARequest, THttpResponse& AResponse, const TNext& ANext) {
    auto start = std::chrono::system_clock::now();
    ANext();
    if (AResponse.ChainStopped || AResponse.Unlogged) return;
    TAccessRecord record{ARequest.ClientIp,
                         start,
                         ARequest.Header("User-Agent"),
                         ARequest.Method,
                         ARequest.Path,
                         ARequest.Version,
                         AResponse.Status,
                         static_cast<std::size_t>(AResponse.ContentLength())};
    if (AResponse.BodyStream)
      AResponse.BodyStream =
          std::make_shared<TLoggedBody>(std::move(AResponse.BodyStream), ALog, std::move(record));
    else
      ALog->Write(record);
  };
}

}  // namespace vorn::platform

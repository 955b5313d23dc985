#pragma once
// The access log: one line per request that went through the chain and came back normally,
// written to a daily file by a thread of its own so that requests never wait on the disk.

#include "Http.Types.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace vorn::platform {

struct TAccessRecord {
  std::string ClientIp;
  std::chrono::system_clock::time_point Start;
  std::string UserAgent;
  std::string Method;
  std::string Path;
  std::string Version;
  int Status = 0;
  std::size_t ContentLength = 0;
};

// "dd/MMMM/yyyy hh:mm:ss.zzz" in local time with the Portuguese month name: 05/março/2024 ...
std::string FormatAccessTime(std::chrono::system_clock::time_point ATime);
// ip [time] user-agent "METHOD path version" status length
// Every field is escaped and capped, so a record is always one line of bounded length: control
// characters, bytes that are not UTF-8, '"' and '\' are written as \xHH (a newline as \x0A); a
// user agent is cut at 512 bytes of line text, a path at 1024, ending with "...[+N bytes]".
std::string FormatAccessLine(const TAccessRecord& ARecord);
// "access_" + AExecutableName without extension + "_" + yyyy-mm-dd + ".log"
std::string AccessLogFileName(std::string_view AExecutableName, const std::tm& ADate);

class TAccessLog {
 public:
  TAccessLog();
  ~TAccessLog();
  TAccessLog(const TAccessLog&) = delete;
  TAccessLog& operator=(const TAccessLog&) = delete;

  static constexpr std::uint64_t kDefaultMaxFileSize = 256ull * 1024 * 1024;

  // Starts the file writer in AFolder (created when missing), one file a day named by
  // AccessLogFileName, each growing to AMaxFileSize at most (see TAccessLogFileSink). Call
  // during start-up, before requests arrive; records written before are dropped.
  void Open(const std::string& AFolder, std::string_view AExecutableName,
            std::uint64_t AMaxFileSize = kDefaultMaxFileSize);
  // Queues one line; returns at once.
  void Write(const TAccessRecord& ARecord);
  // Writes everything queued and stops the writer thread.
  void Close();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Notes the start time, runs the rest of the chain, and when it comes back normally writes the
// record; for an answer whose body streams, once the body has gone, with the bytes of it that
// were sent. A request that a middleware inside it answered and stopped (a preflight, a refused
// token) is not recorded, nor one whose chain raised, nor an answer marked Unlogged.
TMiddleware AccessLogger(std::shared_ptr<TAccessLog> ALog);

}  // namespace vorn::platform

#pragma once
// The notifier's own log file: one line an event, "dd/mm/yyyy hh:mm:ss: message", lines ended by
// CR LF, in UTF-8, appended to "log-notificacao-empenho-liquidado.txt" in its folder (created
// when missing). Each line is one write to the end of the file, so several notifiers may share it.

#include <chrono>
#include <functional>
#include <string>

namespace vorn {

using TClock = std::function<std::chrono::system_clock::time_point()>;

class TNotificacaoLog {
 public:
  static constexpr const char* kFileName = "log-notificacao-empenho-liquidado.txt";

  // AFolder empty: "logs" beside the executable. AClock gives the time of each line.
  TNotificacaoLog(std::string AFolder, TClock AClock);

  // Appends one line. A file that cannot be written loses the line and says so on standard
  // error: logging never raises, so it never stops the notifier.
  void Write(const std::string& AMessage) noexcept;

  std::string FilePath() const;

  // "dd/mm/yyyy hh:mm:ss" in local time.
  static std::string Timestamp(std::chrono::system_clock::time_point ATime);

 private:
  std::string FFolder;
  TClock FClock;
};

}  // namespace vorn

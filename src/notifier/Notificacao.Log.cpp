#include "Notificacao.Log.h"

#include "Settings.Paths.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace vorn {

TNotificacaoLog::TNotificacaoLog(std::string AFolder, TClock AClock)
    : FFolder(AFolder.empty() ? TIOUtils::GetApplicationPath() + "logs" : std::move(AFolder)),
      FClock(std::move(AClock)) {}

std::string TNotificacaoLog::FilePath() const {
  return (std::filesystem::path(FFolder) / kFileName).string();
}

std::string TNotificacaoLog::Timestamp(std::chrono::system_clock::time_point ATime) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(ATime);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
  return text;
}

void TNotificacaoLog::Write(const std::string& AMessage) {
  const std::string line = Timestamp(FClock()) + ": " + AMessage + "\r\n";
  std::lock_guard guard(FLock);
  std::error_code ec;
  std::filesystem::create_directories(FFolder, ec);
  std::ofstream out(FilePath(), std::ios::binary | std::ios::app);
  out << line;
  out.flush();
  if (!out)
    std::fprintf(stderr, "vorn notifier: cannot write %s: %s", FilePath().c_str(), line.c_str());
}

}  // namespace vorn

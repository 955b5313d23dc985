#include "Host.Status.h"

#include "Settings.Paths.h"

#include <ctime>
#include <filesystem>

namespace vorn {
namespace {

std::string LocalTimeText(std::chrono::system_clock::time_point ATime) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(ATime);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
  return text;
}

}  // namespace

std::string CompiledVersion() {
  return std::to_string(VORN_VERSION_MAJOR) + "." + std::to_string(VORN_VERSION_MINOR) + "." +
         std::to_string(VORN_VERSION_PATCH) + "." + std::to_string(VORN_VERSION_TWEAK);
}

TServiceStatus::TServiceStatus(std::chrono::system_clock::time_point AStarted)
    : FStarted(LocalTimeText(AStarted)) {}

boost::json::object TServiceStatus::GetStatus() const {
  boost::json::object status;
  status["server"] = std::filesystem::path(ApplicationFile()).filename().string();
  status["serverStatus"] = "online";
  status["serverVersion"] = CompiledVersion();
  status["serverStarted"] = FStarted;
  status["companyName"] = "Quorvale S/C Software";
  return status;
}

}  // namespace vorn

/*
 * Builds the ping answer from the compiled version, the executable's file name and a start time
 * fixed at construction.
 */
#include "Host.Status.h"

#include "Settings.Paths.h"
#include "Text.h"

#include <filesystem>

namespace vorn {

std::string CompiledVersion() {
  return std::to_string(VORN_VERSION_MAJOR) + "." + std::to_string(VORN_VERSION_MINOR) + "." +
         std::to_string(VORN_VERSION_PATCH) + "." + std::to_string(VORN_VERSION_TWEAK);
}

// The time is turned into text once, so each answer repeats the same start time.
TServiceStatus::TServiceStatus(std::chrono::system_clock::time_point AStarted)
    : FStarted(platform::LocalDateTimeText(AStarted)) {}

boost::json::object TServiceStatus::GetStatus() const {
  boost::json::object status;
  // Only the file name is given out, without its folder.
  status["server"] = std::filesystem::path(ApplicationFile()).filename().string();
  status["serverStatus"] = "online";
  status["serverVersion"] = CompiledVersion();
  status["serverStarted"] = FStarted;
  status["companyName"] = "Quorvale S/C Software";
  return status;
}

}  // namespace vorn

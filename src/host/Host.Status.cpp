#include "Host.Status.h"

#include "Settings.Paths.h"

#include <ctime>
#include <filesystem>

namespace vorn {
namespace {

std::string NowAsText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
  return text;
}

std::string CompiledVersion() {
  return std::to_string(VORN_VERSION_MAJOR) + "." + std::to_string(VORN_VERSION_MINOR) + "." +
         std::to_string(VORN_VERSION_PATCH) + "." + std::to_string(VORN_VERSION_TWEAK);
}

// Takes the start time while the program loads, not at the first ping.
[[maybe_unused]] const TQuorvale& kLoaded = TQuorvale::GetInstance();

}  // namespace

TQuorvale::TQuorvale() : FStarted(NowAsText()) {}

TQuorvale& TQuorvale::GetInstance() {
  static TQuorvale instance;
  return instance;
}

boost::json::object TQuorvale::GetStatus() const {
  boost::json::object status;
  status["server"] = std::filesystem::path(TIOUtils::GetApplicationName()).filename().string();
  status["serverStatus"] = "online";
  status["serverVersion"] = CompiledVersion();
  status["serverStarted"] = FStarted;
  status["companyName"] = "Quorvale S/C Software";
  return status;
}

}  // namespace vorn

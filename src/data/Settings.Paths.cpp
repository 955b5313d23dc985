#include "Settings.Paths.h"

#include "Text.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace vorn {
namespace fs = std::filesystem;

namespace {

std::mutex gSetupMutex;
std::string gSetupFile;  // written once (or by UseSettingsFile), then only read

}  // namespace

std::string ApplicationFile() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("Cannot find the program's own file: " + ec.message());
  return self.string();
}

std::string ApplicationFolder() {
  return fs::path(ApplicationFile()).parent_path().string() + "/";
}

std::string SettingsFileFor(const std::string& AApplicationFile) {
  fs::path app(AApplicationFile);
  fs::path folder = app.parent_path();
  if (platform::Lower(app.filename().string()) != "setup.exe") folder = folder.parent_path();
  return (folder / "files" / "setup.json").string();
}

std::string SettingsFile() {
  std::lock_guard lock(gSetupMutex);
  if (gSetupFile.empty()) gSetupFile = SettingsFileFor(ApplicationFile());
  return gSetupFile;
}

void UseSettingsFile(const std::string& APath) {
  std::lock_guard lock(gSetupMutex);
  gSetupFile = fs::absolute(APath).lexically_normal().string();
}

std::string FileVersion(const std::string& AFile) {
  std::error_code ec;
  if (!fs::exists(AFile, ec)) return "0.0.0.0";
  if (fs::equivalent(AFile, ApplicationFile(), ec))
    return std::to_string(VORN_VERSION_MAJOR) + "." + std::to_string(VORN_VERSION_MINOR) + "." +
           std::to_string(VORN_VERSION_PATCH) + "." + std::to_string(VORN_VERSION_TWEAK);
  throw std::runtime_error(AFile + ": the file carries no version information");
}

}  // namespace vorn

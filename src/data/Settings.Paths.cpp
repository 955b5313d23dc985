/*
 * Locates the running executable through Linux's /proc/self/exe and derives from it the program's
 * folder, its default settings file and its version.
 */
#include "Settings.Paths.h"

#include "Http.Types.h"
#include "Text.h"

#include <algorithm>
#include <filesystem>

namespace vorn {
namespace fs = std::filesystem;

std::string ApplicationFile() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw platform::EHttpError(500, "Cannot find the program's own file: " + ec.message());
  return self.string();
}

std::string ApplicationFolder() {
  return fs::path(ApplicationFile()).parent_path().string() + "/";
}

std::string SettingsFileFor(const std::string& AApplicationFile) {
  fs::path app(AApplicationFile);
  fs::path folder = app.parent_path();
  // /srv/app/setup.exe and /srv/app/bin/service both lead to /srv/app/files/setup.json.
  if (platform::Lower(app.filename().string()) != "setup.exe") folder = folder.parent_path();
  return (folder / "files" / "setup.json").string();
}

std::string DefaultSettingsFile() {
  return SettingsFileFor(ApplicationFile());
}

std::string FullSettingsPath(const std::string& APath) {
  // Normalising works on the text alone, so the file need not exist and links are not followed.
  return fs::absolute(APath).lexically_normal().string();
}

std::string FileVersion(const std::string& AFile) {
  std::error_code ec;
  if (!fs::exists(AFile, ec)) return "0.0.0.0";
  // Compares the files themselves, so a link to the executable matches too; an error here counts
  // as no match.
  if (fs::equivalent(AFile, ApplicationFile(), ec))
    return std::to_string(VORN_VERSION_MAJOR) + "." + std::to_string(VORN_VERSION_MINOR) + "." +
           std::to_string(VORN_VERSION_PATCH) + "." + std::to_string(VORN_VERSION_TWEAK);
  throw platform::EHttpError(500, AFile + ": the file carries no version information");
}

}  // namespace vorn

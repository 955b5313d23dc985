/*
 * Keeps a settings file in a temporary folder of its own and points the shared TestSources at it,
 * so tests can rewrite or remove the file while it is in use.
 */
#include "TempSettings.h"

#include "TestSources.h"

#include <unistd.h>
#include <atomic>
#include <fstream>

namespace vorn::test {

TTempSettings::TTempSettings(const std::string& ABytes) {
  // The process id and this counter keep folder names distinct across processes and objects.
  static std::atomic<int> counter{0};
  FFolder = std::filesystem::temp_directory_path() /
            ("vorn-settings-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  std::filesystem::create_directories(FFolder / "files");
  FPath = FFolder / "files" / "setup.json";
  Write(ABytes);
  TestSources().SettingsFile = FPath.string();
}

TTempSettings::~TTempSettings() {
  std::error_code ec;
  std::filesystem::remove_all(FFolder, ec);
}

void TTempSettings::Write(const std::string& ABytes) const {
  std::ofstream(FPath, std::ios::binary | std::ios::trunc) << ABytes;
}

void TTempSettings::Remove() const {
  std::filesystem::remove(FPath);
}

}  // namespace vorn::test

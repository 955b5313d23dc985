#pragma once
// Where the service's own file and its settings file are.

#include <string>
#include <string_view>

namespace vorn {

class TIOUtils {
 public:
  // Full path of the running executable (the service's own file).
  static std::string GetApplicationName();
  // Directory of GetApplicationName, ending with "/".
  static std::string GetApplicationPath();
  // Full path of the settings file: "files/setup.json" beside the executable when the executable
  // is named setup.exe (any case), else in the folder above it; or the --setup override. Computed
  // on first call and kept.
  static std::string GetSetupDirectory();
  // The --setup override; call before the first GetSetupDirectory. Later calls replace the
  // path (tests point the settings at files of their own).
  static void SetSetupFile(const std::string& APath);
  // The settings file that belongs to an executable at AApplicationName (the rule above).
  static std::string SetupFileFor(const std::string& AApplicationName);
  // "major.minor.release.build" of this program when AFile is its own file, "0.0.0.0" when the
  // file does not exist.
  static std::string GetFileVersion(const std::string& AFile);
};

}  // namespace vorn

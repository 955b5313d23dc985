#pragma once
// Where the service's own file and its settings file are.

#include <string>

namespace vorn {

// Full path of the running executable (the service's own file).
std::string ApplicationFile();
// Folder of ApplicationFile, ending with "/".
std::string ApplicationFolder();
// Full path of the settings file: "files/setup.json" beside the executable when the executable
// is named setup.exe (any case), else in the folder above it; or the file UseSettingsFile named.
// Computed on first call and kept.
std::string SettingsFile();
// The --setup override; call before the first SettingsFile. Later calls replace the path (tests
// point the settings at files of their own).
void UseSettingsFile(const std::string& APath);
// The settings file that belongs to an executable at AApplicationFile (the rule above).
std::string SettingsFileFor(const std::string& AApplicationFile);
// "major.minor.release.build" of this program when AFile is its own file, "0.0.0.0" when the
// file does not exist.
std::string FileVersion(const std::string& AFile);

}  // namespace vorn

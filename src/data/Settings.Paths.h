#pragma once
// Where the service's own file and its settings file are.

#include <string>

namespace vorn {

// Full path of the running executable (the service's own file).
std::string ApplicationFile();
// Folder of ApplicationFile, ending with "/".
std::string ApplicationFolder();
// The settings file that belongs to an executable at AApplicationFile: "files/setup.json" beside
// it when it is named setup.exe (any case), else in the folder above it.
std::string SettingsFileFor(const std::string& AApplicationFile);
// The settings file of this program when none is named (SettingsFileFor the running executable).
std::string DefaultSettingsFile();
// APath as the full, normalised path the service reads (the --setup value).
std::string FullSettingsPath(const std::string& APath);
// "major.minor.release.build" of this program when AFile is its own file, "0.0.0.0" when the
// file does not exist.
std::string FileVersion(const std::string& AFile);

}  // namespace vorn

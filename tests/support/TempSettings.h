#pragma once
// A settings file of a test's own: written to a fresh temporary folder, made the service's
// settings file for the test's lifetime, removed afterwards.

#include <filesystem>
#include <string>

namespace vorn::test {

class TTempSettings {
 public:
  // Writes ABytes as the file's content (exactly, no encoding applied).
  explicit TTempSettings(const std::string& ABytes = "{}");
  ~TTempSettings();
  TTempSettings(const TTempSettings&) = delete;
  TTempSettings& operator=(const TTempSettings&) = delete;

  void Write(const std::string& ABytes) const;
  void Remove() const;
  const std::filesystem::path& Path() const { return FPath; }
  const std::filesystem::path& Folder() const { return FFolder; }

 private:
  std::filesystem::path FFolder;
  std::filesystem::path FPath;
};

}  // namespace vorn::test

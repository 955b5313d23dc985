#pragma once
// A file's whole content, for tests that read what a process wrote or a file of the tree.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vorn::test {

inline std::string ReadTextFile(const std::filesystem::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vorn::test

#include "ServerProcess.h"

namespace vorn::test {

namespace fs = std::filesystem;

namespace {

// A hard link where the file system allows one: the executable is large.
void PlaceExecutable(const fs::path& AFrom, const fs::path& ATo) {
  std::error_code ec;
  fs::remove(ATo, ec);
  fs::create_hard_link(AFrom, ATo, ec);
  if (ec) fs::copy_file(AFrom, ATo);
}

// The reference page's folder, which the build puts beside the executable, linked beside the copy
// as an installation places it; nothing when the build made none.
void PlaceDocs(const fs::path& AExecutable, const fs::path& AFolder) {
  const auto docs = AExecutable.parent_path() / "docs";
  std::error_code ec;
  fs::remove(AFolder / "docs", ec);
  if (fs::is_directory(docs, ec)) fs::create_directory_symlink(docs, AFolder / "docs");
}

}  // namespace

TServerProcess::TServerProcess(const fs::path& AExecutable, const fs::path& AFolder,
                               const std::vector<std::string>& AArguments)
    : FFolder(AFolder), FPort(FreeLoopbackPort()) {
  fs::create_directories(FFolder);
  const auto executable = FFolder / AExecutable.filename();
  PlaceExecutable(AExecutable, executable);
  PlaceDocs(AExecutable, FFolder);

  std::vector<std::string> arguments = {executable.string(), "--listen",
                                        "127.0.0.1:" + std::to_string(FPort)};
  arguments.insert(arguments.end(), AArguments.begin(), AArguments.end());
  FProcess = std::make_unique<TChildProcess>(arguments);
}

TServerProcess::~TServerProcess() = default;

}  // namespace vorn::test

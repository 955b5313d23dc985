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

}  // namespace

TServerProcess::TServerProcess(const fs::path& AExecutable, const fs::path& AFolder,
                               const std::vector<std::string>& AArguments)
    : FFolder(AFolder), FPort(FreeLoopbackPort()) {
  fs::create_directories(FFolder);
  const auto executable = FFolder / AExecutable.filename();
  PlaceExecutable(AExecutable, executable);
  std::vector<std::string> arguments = {executable.string(), "--listen",
                                        "127.0.0.1:" + std::to_string(FPort)};
  arguments.insert(arguments.end(), AArguments.begin(), AArguments.end());
  FProcess = std::make_unique<TChildProcess>(arguments);
}

TServerProcess::~TServerProcess() = default;

}  // namespace vorn::test

#pragma once
// The real vorn-server in a process of its own, for the tests of a whole run: a copy of the
// executable in a folder of the test's own (so its "logs" folder is the test's too) with the
// reference page's folder beside it, listening on a free loopback port, its stderr collected as
// it comes.

#include "ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::test {

class TServerProcess {
 public:
  // Starts AExecutable, copied into AFolder (made when missing), with --listen on a free port and
  // AArguments after it.
  TServerProcess(const std::filesystem::path& AExecutable, const std::filesystem::path& AFolder,
                 const std::vector<std::string>& AArguments);
  ~TServerProcess();  // kills the process when it still runs
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;

  unsigned short Port() const { return FPort; }
  std::filesystem::path LogFolder() const { return FFolder / "logs"; }

  // True once stderr holds AText; false when the process ends or ATimeout passes first.
  bool WaitForStderr(std::string_view AText,
                     std::chrono::milliseconds ATimeout = std::chrono::seconds(60)) {
    return FProcess->WaitForOutput(AText, ATimeout);
  }
  std::string Stderr() const { return FProcess->Output(); }

  void Signal(int ASignal) const { FProcess->Signal(ASignal); }
  // The exit status once the process ended (a negative signal number when a signal ended it);
  // nullopt when it still runs after ATimeout.
  std::optional<int> WaitExit(std::chrono::milliseconds ATimeout = std::chrono::seconds(60)) {
    return FProcess->WaitExit(ATimeout);
  }

 private:
  std::filesystem::path FFolder;
  unsigned short FPort = 0;
  std::unique_ptr<TChildProcess> FProcess;
};

}  // namespace vorn::test

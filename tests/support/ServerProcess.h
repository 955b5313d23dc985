#pragma once
// The real vorn-server in a process of its own, for the tests of a whole run: a copy of the
// executable in a folder of the test's own (so its "logs" folder is the test's too) with the
// reference page's folder beside it, listening on a free loopback port, its stderr collected as
// it comes.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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
                     std::chrono::milliseconds ATimeout = std::chrono::seconds(60));
  std::string Stderr() const;

  void Signal(int ASignal) const;
  // The exit status once the process ended (a negative signal number when a signal ended it);
  // nullopt when it still runs after ATimeout.
  std::optional<int> WaitExit(std::chrono::milliseconds ATimeout = std::chrono::seconds(60));

 private:
  void Collect(int AStderr);

  std::filesystem::path FFolder;
  unsigned short FPort = 0;
  pid_t FPid = -1;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::string FStderr;
  std::optional<int> FExitStatus;
  std::thread FCollector;
};

}  // namespace vorn::test

#pragma once
// A program the tests start in a process of their own: its stderr (and, when asked, its stdout)
// collected as it comes, signals sent to it, its exit awaited. The process is killed when the
// object goes and it still runs.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vorn::test {

class TChildProcess {
 public:
  // Starts AArguments[0] (a path) with the rest as its arguments and this process's environment,
  // and none of its open files but the standard ones; the child starts with SIGINT and SIGTERM
  // delivered and handled by default.
  explicit TChildProcess(const std::vector<std::string>& AArguments, bool ACollectStdout = false);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // True once the collected output holds AText; false when the process ends or ATimeout passes
  // first.
  bool WaitForOutput(std::string_view AText,
                     std::chrono::milliseconds ATimeout = std::chrono::seconds(60));
  std::string Output() const;

  void Signal(int ASignal) const;
  // The exit status once the process ended (a negative signal number when a signal ended it);
  // nullopt when it still runs after ATimeout.
  std::optional<int> WaitExit(std::chrono::milliseconds ATimeout = std::chrono::seconds(60));

 private:
  void Collect(int AOutput);

  pid_t FPid = -1;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::string FOutput;
  std::optional<int> FExitStatus;
  std::thread FCollector;
};

// A loopback port nobody listens on now.
unsigned short FreeLoopbackPort();

}  // namespace vorn::test

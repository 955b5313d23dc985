/*
 * Starts a program with its stderr, and on request its stdout, tied to a pipe, and follows it from
 * a collector thread. That thread appends the output until the pipe closes, then reaps the process
 * and stores its exit status. The waiting methods share the output and status with it under FLock
 * and are woken through FChanged at each change. As the status is set last, all collected output
 * is in place once it is visible.
 */
#include "ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace vorn::test {

// Binding to port 0 lets the system choose, and getsockname tells which port it was. The probe is
// closed again, so the port is not reserved: use it soon.
unsigned short FreeLoopbackPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                     ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  ::close(probe);
  if (!bound) throw std::runtime_error("no free loopback port");
  return ntohs(address.sin_port);
}

TChildProcess::TChildProcess(const std::vector<std::string>& AArguments, bool ACollectStdout) {
  std::vector<std::string> arguments = AArguments;
  std::vector<char*> argv;
  // argv points into the local copies, so that vector must not change until the spawn is done.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipe[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; the descriptors made by
  // dup2 do not inherit the flag.
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
  if (ACollectStdout) posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  // Nothing else of this process goes with the child: a socket the test listens on (a stand-in's)
  // would stay open in it, and keep taking connections after the test closed it.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // The child starts with the stop signals delivered and handled by default, whatever this
  // process does with them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, stops;
  sigemptyset(&none);
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &stops);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Returns the error number itself rather than setting errno. argv[0] is used as a path, with no
  // search through PATH.
  const int failed = posix_spawn(&FPid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  // The parent's write end is closed by now; left open, it would keep Collect from ever seeing the
  // end of the output.
  if (failed != 0) {
    ::close(pipe[0]);
    throw std::runtime_error("cannot start " + arguments.front());
  }
  FCollector = std::thread([this, fd = pipe[0]] { Collect(fd); });
}

TChildProcess::~TChildProcess() {
  {
    // The lock must be released before the join, because Collect needs it to finish. The kill
    // closes the child's ends of the pipe, which ends the reading.
    std::lock_guard guard(FLock);
    if (!FExitStatus) ::kill(FPid, SIGKILL);
  }
  FCollector.join();
}

// Reads the output until the process closes it, then reaps the process.
void TChildProcess::Collect(int AOutput) {
  char buffer[4096];
  for (;;) {
    const auto count = ::read(AOutput, buffer, sizeof(buffer));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    std::lock_guard guard(FLock);
    FOutput.append(buffer, static_cast<std::size_t>(count));
    FChanged.notify_all();
  }
  ::close(AOutput);
  int status = 0;
  while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard guard(FLock);
  // An exit with 3 gives 3, an end by SIGKILL gives -9.
  FExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  FChanged.notify_all();
}

bool TChildProcess::WaitForOutput(std::string_view AText, std::chrono::milliseconds ATimeout) {
  std::unique_lock guard(FLock);
  FChanged.wait_for(guard, ATimeout, [&] {
    // Searches everything collected so far, so a text split over two reads is found. The end of
    // the process also ends the wait, hence the second search for the result.
    return FOutput.find(AText) != std::string::npos || FExitStatus.has_value();
  });
  return FOutput.find(AText) != std::string::npos;
}

std::string TChildProcess::Output() const {
  std::lock_guard guard(FLock);
  return FOutput;
}

void TChildProcess::Signal(int ASignal) const {
  std::lock_guard guard(FLock);
  if (!FExitStatus) ::kill(FPid, ASignal);
}

std::optional<int> TChildProcess::WaitExit(std::chrono::milliseconds ATimeout) {
  std::unique_lock guard(FLock);
  FChanged.wait_for(guard, ATimeout, [&] { return FExitStatus.has_value(); });
  return FExitStatus;
}

}  // namespace vorn::test

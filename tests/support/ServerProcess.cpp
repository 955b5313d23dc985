#include "ServerProcess.h"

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

namespace fs = std::filesystem;

namespace {

// A port nobody listens on now; the server binds it a moment later.
unsigned short FreePort() {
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
    : FFolder(AFolder), FPort(FreePort()) {
  fs::create_directories(FFolder);
  const auto executable = FFolder / AExecutable.filename();
  PlaceExecutable(AExecutable, executable);
  PlaceDocs(AExecutable, FFolder);

  std::vector<std::string> arguments = {executable.string(), "--listen",
                                        "127.0.0.1:" + std::to_string(FPort)};
  arguments.insert(arguments.end(), AArguments.begin(), AArguments.end());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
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
  const int failed =
      posix_spawn(&FPid, executable.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (failed != 0) {
    ::close(pipe[0]);
    throw std::runtime_error("cannot start " + executable.string());
  }
  FCollector = std::thread([this, fd = pipe[0]] { Collect(fd); });
}

TServerProcess::~TServerProcess() {
  {
    std::lock_guard guard(FLock);
    if (!FExitStatus) ::kill(FPid, SIGKILL);
  }
  FCollector.join();
}

// Reads stderr until the process closes it, then reaps the process.
void TServerProcess::Collect(int AStderr) {
  char buffer[4096];
  for (;;) {
    const auto count = ::read(AStderr, buffer, sizeof(buffer));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    std::lock_guard guard(FLock);
    FStderr.append(buffer, static_cast<std::size_t>(count));
    FChanged.notify_all();
  }
  ::close(AStderr);
  int status = 0;
  while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard guard(FLock);
  FExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  FChanged.notify_all();
}

bool TServerProcess::WaitForStderr(std::string_view AText, std::chrono::milliseconds ATimeout) {
  std::unique_lock guard(FLock);
  FChanged.wait_for(guard, ATimeout, [&] {
    return FStderr.find(AText) != std::string::npos || FExitStatus.has_value();
  });
  return FStderr.find(AText) != std::string::npos;
}

std::string TServerProcess::Stderr() const {
  std::lock_guard guard(FLock);
  return FStderr;
}

void TServerProcess::Signal(int ASignal) const {
  std::lock_guard guard(FLock);
  if (!FExitStatus) ::kill(FPid, ASignal);
}

std::optional<int> TServerProcess::WaitExit(std::chrono::milliseconds ATimeout) {
  std::unique_lock guard(FLock);
  FChanged.wait_for(guard, ATimeout, [&] { return FExitStatus.has_value(); });
  return FExitStatus;
}

}  // namespace vorn::test

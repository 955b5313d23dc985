/*
 * Starts the HTTP server as a separate process with a low descriptor limit, so that running out of
 * descriptors affects that process and not the test's own. The child reports its port as the first
 * line on its standard output, and the test then connects over loopback. Its state is observed
 * from outside through /proc: the number of open descriptors and the CPU time used. The test fills
 * the limit with idle clients, measures the CPU cost, then drops them and expects a normal answer.
 */
#include "LoopbackClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

// vorn_http_server_process run with a descriptor limit; killed and awaited when the test ends.
class TServerProcess {
 public:
  explicit TServerProcess(int AMaxDescriptors) {
    int input[2], output[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies dup2 makes on
    // descriptors 0 and 1 lose the flag and survive.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::string limit = std::to_string(AMaxDescriptors);
    char* argv[] = {const_cast<char*>(VORN_HTTP_SERVER_PROCESS), limit.data(), nullptr};
    int failed = posix_spawn(&FPid, VORN_HTTP_SERVER_PROCESS, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    FInput = input[1];
    FOutput = output[0];
    if (failed) throw std::runtime_error("cannot start " VORN_HTTP_SERVER_PROCESS);
    FPort = static_cast<unsigned short>(std::stoi(ReadLine(10s)));
  }
  ~TServerProcess() {
    ::close(FInput);  // asks it to stop
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    ::close(FOutput);
  }

  unsigned short Port() const { return FPort; }

  std::size_t OpenDescriptors() const {
    auto folder = "/proc/" + std::to_string(FPid) + "/fd";
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
  }

  // User and system CPU time the process has used so far.
  std::chrono::milliseconds CpuTime() const {
    std::ifstream in("/proc/" + std::to_string(FPid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The command name in parentheses may itself hold spaces or parentheses, so parsing starts
    // after the last ')' and its space, at field 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)  // fields 14 and 15: utime and stime
      if (i >= 14) ticks += std::stol(field);
    // At 100 ticks a second, 7 ticks give 70 ms.
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
  }

 private:
  // The timeout applies to each byte, not to the whole line. End of file or a timeout also ends
  // the line, and only an empty one throws.
  std::string ReadLine(std::chrono::milliseconds ATimeout) {
    std::string line;
    char c;
    pollfd p{FOutput, POLLIN, 0};
    while (::poll(&p, 1, static_cast<int>(ATimeout.count())) > 0 && ::read(FOutput, &c, 1) == 1 &&
           c != '\n')
      line += c;
    if (line.empty()) throw std::runtime_error("the server process wrote no port");
    return line;
  }

  pid_t FPid = -1;
  int FInput = -1, FOutput = -1;
  unsigned short FPort = 0;
};

bool WaitUntil(const std::function<bool()>& ACondition, std::chrono::milliseconds ATimeout) {
  auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);  // polling interval of the condition
  }
  return true;
}

TEST(HttpServerDescriptors, OutOfDescriptorsTheServerIdlesAndRecoversWhenClientsLeave) {
  constexpr int kLimit = 64;
  TServerProcess server(kLimit);
  std::vector<std::unique_ptr<TRawConnection>> idle;
  // More clients than the limit allows: those not accepted stay connected in the kernel's backlog.
  for (int i = 0; i < 100; ++i) idle.push_back(std::make_unique<TRawConnection>(server.Port()));
  ASSERT_TRUE(WaitUntil([&] { return server.OpenDescriptors() >= kLimit; }, 10s))
      << server.OpenDescriptors() << " descriptors open";

  // Observed for one second with connections still waiting to be accepted: failing accepts are
  // retried now and then, not in a loop.
  auto before = server.CpuTime();
  std::this_thread::sleep_for(1s);
  // A loop of failing accepts would use most of the second; 150 ms allows about 15% of one core.
  EXPECT_LT((server.CpuTime() - before).count(), 150);

  idle.clear();
  auto answer = RawExchange(server.Port(), "GET /api/vorn/ping HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Status, 200);
  EXPECT_EQ(answer->Body, "pong");
}

}  // namespace
}  // namespace vorn::test

// An HTTP server in a process of its own, for the tests that starve it of descriptors:
//   vorn_http_server_process MAX_DESCRIPTORS
// lowers its descriptor limit (soft and hard) to MAX_DESCRIPTORS, answers "pong" to every
// request on a free loopback port, writes that port as one line on stdout, and stops when its
// stdin closes.

#include "Http.Server.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MAX_DESCRIPTORS\n", argv[0]);
    return 2;
  }
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(std::stoul(argv[1]));
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    std::perror("setrlimit");
    return 1;
  }
  vorn::platform::TServerOptions options;
  options.Address = "127.0.0.1";
  options.Port = 0;
  vorn::platform::THttpServer server(options, [](vorn::platform::THttpRequest&) {
    vorn::platform::THttpResponse response;
    response.Send("pong");
    return response;
  });
  server.Start();
  std::printf("%u\n", static_cast<unsigned>(server.Port()));
  std::fflush(stdout);
  char byte;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  server.Stop();
  return 0;
}

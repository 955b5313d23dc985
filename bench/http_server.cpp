// The HTTP pipeline under load: the real server, the global middlewares that need no outside
// service (JSON body, exceptions, access log) and one trivial JSON route.
//   vorn_bench_http PORT LOG_FOLDER [THREADS]
#include "Http.AccessLog.h"
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"
#include "Http.Server.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace vorn::platform;

// The answer body; bench/http.sh serves a static file of the same size from nginx.
constexpr const char* kBody = R"({"server":"vorn-server","serverStatus":"ok","records":3})";

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vorn_bench_http PORT LOG_FOLDER [THREADS]\n");
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  auto log = std::make_shared<TAccessLog>();
  log->Open(argv[2], "vorn_bench_http");
  TRouter router;
  router.SetPrefix("/api/vorn").Use(JsonBody()).Use(HandleException()).Use(AccessLogger(log));
  router.Get("/bench", [](THttpRequest&, THttpResponse& response) { response.SendJson(kBody); });

  TServerOptions options;
  options.Address = "127.0.0.1";
  options.Port = static_cast<unsigned short>(std::atoi(argv[1]));
  if (argc > 3) options.Threads = std::atoi(argv[3]);
  THttpServer server(options, [&](THttpRequest& request) { return router.Handle(request); });
  server.Start();
  std::printf("%zu\n", std::string(kBody).size());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  server.Stop();
  log->Close();
  return 0;
}

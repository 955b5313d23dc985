#pragma once
// A router served over real HTTP on a free loopback port, for tests of what the transport does
// to a request before the router sees it (decoding the target, sending a file).

#include "Http.Router.h"
#include "Http.Server.h"

#include <memory>

namespace vorn::test {

// Started on 127.0.0.1 (its Port() tells where); stops when it goes. ARouter must outlive it.
inline std::unique_ptr<platform::THttpServer> ServeOnLoopback(const platform::TRouter& ARouter) {
  platform::TServerOptions options;
  options.Address = "127.0.0.1";
  options.Port = 0;
  auto server = std::make_unique<platform::THttpServer>(
      options, [&ARouter](platform::THttpRequest& ARequest) { return ARouter.Handle(ARequest); });
  server->Start();
  return server;
}

}  // namespace vorn::test

#pragma once
// The global middleware chain every request passes before any route, in its one fixed order.
// Start-up builds the service's router with it, and the tests build theirs the same way.

#include "Http.AccessLog.h"
#include "Http.Middleware.Exception.h"
#include "Http.Router.h"

#include <memory>

namespace vorn {

// What differs between the service and the tests that drive its routes; the order does not.
struct TGlobalChain {
  // Where the access logger writes; a log that is never opened records nothing.
  std::shared_ptr<platform::TAccessLog> AccessLog = std::make_shared<platform::TAccessLog>();
  // Cross-origin middleware; none: no cross-origin headers, and OPTIONS goes to the routes.
  platform::TMiddleware Cors = nullptr;
  // Access-token middleware; none: every path passes without a token.
  platform::TMiddleware Jwt = nullptr;
};

// Appends the chain to ARouter, the outermost first: JSON body with charset "UTF-8", exceptions
// to JSON, access logger, compression (inside the logger, which then records the bytes sent),
// cross-origin, access token.
void UseGlobalChain(platform::TRouter& ARouter, TGlobalChain AChain);

}  // namespace vorn

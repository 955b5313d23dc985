#pragma once
// The router and global middleware chain: a path prefix, routes with ":name" segments, the
// middlewares every request passes in the order they were appended, and the transport-free
// entry point Handle (request in, response out) that the HTTP server calls for each request.
//
// Registration happens at start-up only; Handle is const and safe to call from many threads.

#include "Http.Types.h"

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::platform {

// Content type of the plain-text answers of the framework ("Not Found", "Invalid JSON", ...).
inline constexpr std::string_view kTextPlain = "text/plain; charset=UTF-8";

// One registered route as the route listing shows it: the method, the composed path with its
// ":name" segments, and whatever description its registration attached (empty when none). The
// router only keeps the description; the layers that register routes decide what it holds.
struct TRouteEntry {
  std::string Method;
  std::string Pattern;
  std::any Description;
};

class TRouter {
 public:
  TRouter();
  ~TRouter();
  TRouter(const TRouter&) = delete;
  TRouter& operator=(const TRouter&) = delete;

  // Stored as "/" + AText with leading and trailing "/" removed; applies to routes registered
  // afterwards.
  TRouter& SetPrefix(std::string_view AText);
  const std::string& Prefix() const { return FPrefix; }
  // Prefix + APath when APath begins with "/", else prefix + "/" + APath.
  std::string ComposePath(std::string_view APath) const;

  // Appends a global middleware; the first appended is the outermost.
  TRouter& Use(TMiddleware AMiddleware);
  TRouter& Get(std::string_view APath, THandler AHandler);
  TRouter& Post(std::string_view APath, THandler AHandler);
  TRouter& Delete(std::string_view APath, THandler AHandler);
  // Registers AHandler for AMethod on the composed path. A second handler for the same method
  // and path shape is an error.
  TRouter& AddRoute(std::string_view AMethod, std::string_view APath, THandler AHandler);
  // Attaches ADescription to the route registered last (replacing an earlier one); an error when
  // no route is registered yet.
  TRouter& Describe(std::any ADescription);
  // Every registered route, in registration order.
  const std::vector<TRouteEntry>& Routes() const { return FRoutes; }

  // Runs the request through the middlewares and the route table, the matched route noted in
  // ARequest.Route before the first middleware runs. A HEAD request matches the GET route of its
  // path when it has none of its own (the transport sends the answer without its body). A
  // middleware that returns without calling next stops the chain there (see
  // THttpResponse::ChainStopped). Errors propagate to the caller.
  void Execute(THttpRequest& ARequest, THttpResponse& AResponse) const;
  // What the host does per request: Execute, and turn any error that escaped every middleware
  // into a 500 page.
  THttpResponse Handle(THttpRequest& ARequest) const;

 private:
  struct TNode;
  void RunChain(std::size_t AIndex, THttpRequest& ARequest, THttpResponse& AResponse) const;
  void Dispatch(THttpRequest& ARequest, THttpResponse& AResponse) const;

  std::string FPrefix = "/";
  std::vector<TMiddleware> FMiddlewares;
  std::unique_ptr<TNode> FRoot;
  std::vector<TRouteEntry> FRoutes;
};

}  // namespace vorn::platform

/*
 * Keeps the routes in a tree with one level per path segment and passes each request through the
 * middlewares to the handler found there. Handle calls Execute, which matches once to set
 * ARequest.Route; RunChain then recurses through the middlewares, and Dispatch matches again at
 * the end of the chain. A handler's exception travels back out through the same middlewares until
 * one swallows it or Handle catches it. AddRoute fills the tree and the listing together, and an
 * endpoint's Index ties the two.
 */
#include "Http.Router.h"

#include <stdexcept>
#include <unordered_map>

namespace vorn::platform {
namespace {

// Splits a path on "/", dropping empty segments, so "/a//b/" and "/a/b" are the same route.
std::vector<std::string_view> SplitPath(std::string_view APath) {
  // The parts are views into the caller's text, which must outlive them. Both "" and "/" give no
  // parts and so stand for the root node.
  std::vector<std::string_view> parts;
  while (!APath.empty()) {
    auto slash = APath.find('/');
    std::string_view part = APath.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    APath.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

struct TEndpoint {
  std::size_t Index;  // in the router's Routes()
  std::string Method;
  THandler Handler;
  std::vector<std::pair<std::size_t, std::string>> Params;  // segment index -> name
};

// One node per path segment: literal children by text, one child for any ":name" segment.
struct TRouter::TNode {
  std::unordered_map<std::string, std::unique_ptr<TNode>> Literals;
  std::unique_ptr<TNode> Param;
  std::vector<TEndpoint> Endpoints;

  // Depth-first, literal before parameter. AAnyMethod records that some route had this path. A
  // HEAD request without a route of its own is served by the GET route of its path.
  const TEndpoint* Match(const std::vector<std::string_view>& ASegments, std::size_t AIndex,
                         std::string_view AMethod, bool& AAnyMethod) const {
    if (AIndex == ASegments.size()) {
      if (!Endpoints.empty()) AAnyMethod = true;
      for (const auto& e : Endpoints)
        if (e.Method == AMethod) return &e;
      if (AMethod == "HEAD")
        for (const auto& e : Endpoints)
          if (e.Method == "GET") return &e;
      return nullptr;
    }
    // A literal branch that fails further down, or only on the method, falls back to the parameter
    // branch. With GET /a/b and POST /a/:x, a POST to /a/b finds no POST at the literal node and
    // is served by /a/:x. AAnyMethod stays set from the failed branch, so a request that matches
    // nowhere else still gets 405.
    if (auto it = Literals.find(std::string(ASegments[AIndex])); it != Literals.end())
      if (const auto* e = it->second->Match(ASegments, AIndex + 1, AMethod, AAnyMethod)) return e;
    if (Param) return Param->Match(ASegments, AIndex + 1, AMethod, AAnyMethod);
    return nullptr;
  }
};

TRouter::TRouter() : FRoot(std::make_unique<TNode>()) {}
TRouter::~TRouter() = default;

TRouter& TRouter::SetPrefix(std::string_view AText) {
  while (!AText.empty() && AText.front() == '/') AText.remove_prefix(1);
  while (!AText.empty() && AText.back() == '/') AText.remove_suffix(1);
  FPrefix = "/" + std::string(AText);
  return *this;
}

std::string TRouter::ComposePath(std::string_view APath) const {
  // With the default prefix "/" the path "/x" composes to "//x", which matches the same requests
  // as "/x" because SplitPath drops the empty segment.
  if (!APath.empty() && APath.front() == '/') return FPrefix + std::string(APath);
  return FPrefix + "/" + std::string(APath);
}

TRouter& TRouter::Use(TMiddleware AMiddleware) {
  FMiddlewares.push_back(std::move(AMiddleware));
  return *this;
}

TRouter& TRouter::Get(std::string_view APath, THandler AHandler) {
  return AddRoute("GET", APath, std::move(AHandler));
}
TRouter& TRouter::Post(std::string_view APath, THandler AHandler) {
  return AddRoute("POST", APath, std::move(AHandler));
}
TRouter& TRouter::Delete(std::string_view APath, THandler AHandler) {
  return AddRoute("DELETE", APath, std::move(AHandler));
}

TRouter& TRouter::AddRoute(std::string_view AMethod, std::string_view APath, THandler AHandler) {
  std::string path = ComposePath(APath);
  // Index is the place the listing entry will take in FRoutes, so nothing may be added to FRoutes
  // between here and the push below.
  TEndpoint endpoint{FRoutes.size(), std::string(AMethod), std::move(AHandler), {}};
  TNode* node = FRoot.get();
  auto segments = SplitPath(path);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    std::string_view s = segments[i];
    if (s.front() == ':') {
      // Names are kept by the endpoint and not by the node, so GET /a/:id and POST /a/:key share
      // one node, each with its own name. GET /a/:key beside GET /a/:id has the same shape and is
      // refused.
      endpoint.Params.emplace_back(i, std::string(s.substr(1)));
      if (!node->Param) node->Param = std::make_unique<TNode>();
      node = node->Param.get();
    } else {
      auto& child = node->Literals[std::string(s)];
      if (!child) child = std::make_unique<TNode>();
      node = child.get();
    }
  }
  // Tested before either list changes, so a refused route leaves no listing entry and the indexes
  // stay in step.
  for (const auto& e : node->Endpoints)
    if (e.Method == endpoint.Method)
      throw std::logic_error("Route registered twice: " + endpoint.Method + " " + path);
  // Must come before the move of endpoint, whose Method is still read here.
  FRoutes.push_back({endpoint.Method, path, {}});
  node->Endpoints.push_back(std::move(endpoint));
  return *this;
}

TRouter& TRouter::Describe(std::any ADescription) {
  if (FRoutes.empty()) throw std::logic_error("A description needs a route to describe");
  FRoutes.back().Description = std::move(ADescription);
  return *this;
}

void TRouter::Execute(THttpRequest& ARequest, THttpResponse& AResponse) const {
  bool anyMethod = false;
  const TEndpoint* endpoint = FRoot->Match(SplitPath(ARequest.Path), 0, ARequest.Method, anyMethod);
  ARequest.Route = endpoint ? static_cast<int>(endpoint->Index) : -1;
  RunChain(0, ARequest, AResponse);
}

void TRouter::RunChain(std::size_t AIndex, THttpRequest& ARequest, THttpResponse& AResponse) const {
  if (AIndex == FMiddlewares.size()) {
    Dispatch(ARequest, AResponse);
    return;
  }
  // Next runs the rest of the chain at most once. A middleware that returns without calling it
  // has answered, and the response says so to the middlewares outside it.
  bool called = false;
  // next refers to locals of this call, so a middleware must not keep it beyond its own return.
  TNext next = [&] {
    if (called) return;
    called = true;
    RunChain(AIndex + 1, ARequest, AResponse);
  };
  FMiddlewares[AIndex](ARequest, AResponse, next);
  // Not reached when the middleware throws, so an exception does not mark the chain as stopped.
  if (!called) AResponse.ChainStopped = true;
}

void TRouter::Dispatch(THttpRequest& ARequest, THttpResponse& AResponse) const {
  auto segments = SplitPath(ARequest.Path);
  bool anyMethod = false;
  // Matches the request as it stands now: if a middleware changed Path or Method, the new values
  // choose the handler, while ARequest.Route keeps the index found in Execute.
  const TEndpoint* endpoint = FRoot->Match(segments, 0, ARequest.Method, anyMethod);
  if (!endpoint) {
    AResponse.Status = anyMethod ? 405 : 404;
    AResponse.ContentType = std::string(kTextPlain);
    AResponse.Send(anyMethod ? "Method Not Allowed" : "Not Found");
    return;
  }
  // The index counts segments of the whole path, prefix included. With prefix /api and route
  // /users/:id, the name id has index 2, and /api/users/7 sets it to "7".
  for (const auto& [index, name] : endpoint->Params)
    ARequest.PathParams[name] = std::string(segments[index]);
  try {
    endpoint->Handler(ARequest, AResponse);
  } catch (...) {
    // Done before the rethrow, so the outer middlewares find the response already passed through
    // AnswerError. If none of them swallows the exception, Handle calls AnswerError again with the
    // Host stage.
    AnswerError(AResponse, std::current_exception(), TErrorStage::Route);
    throw;
  }
}

THttpResponse TRouter::Handle(THttpRequest& ARequest) const {
  THttpResponse response;
  try {
    Execute(ARequest, response);
  } catch (...) {
    AnswerError(response, std::current_exception(), TErrorStage::Host);
  }
  return response;
}

}  // namespace vorn::platform

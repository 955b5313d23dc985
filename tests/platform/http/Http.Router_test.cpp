/*
 * Drives TRouter in memory, without a server: requests are built by hand, passed to Handle or
 * Execute, and the response is inspected. The first tests cover the route table: prefixes,
 * matching, HEAD, duplicates and descriptions. The next ones read the order of the middleware
 * chain off a log string that each layer appends to. The last ones put the JSON-body and exception
 * middlewares in front of the routes and check how errors, request bodies and content types come
 * out.
 */
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <stdexcept>

namespace vorn::test {
namespace {

using namespace vorn::platform;

// Builds a request with no headers and no body; tests that need them add them afterwards.
THttpRequest Request(std::string AMethod, std::string APath) {
  THttpRequest r;
  r.Method = std::move(AMethod);
  r.Path = std::move(APath);
  r.Version = "HTTP/1.1";
  return r;
}

// A handler that answers its own name and the path parameters it received.
THandler Named(std::string AName) {
  // The name is captured by value because the handler stays in the router long after this call has
  // returned.
  return [AName](THttpRequest& ARequest, THttpResponse& AResponse) {
    std::string text = AName;
    // Parameters come in the order of their container, not of the path:
    // /empenhos/9/liquidacoes/3/itens answers "numliq=3" before "pkemp=9".
    for (const auto& [k, v] : ARequest.PathParams) text += " " + k + "=" + v;
    AResponse.Send(text);
  };
}

// Slashes at the ends of the prefix and the missing one before the path are evened out:
// "//api/vorn//" and "log" give "/api/vorn/log", with one slash at each joint.
TEST(RouterPrefix, StoresPrefixAndComposesPaths) {
  struct TCase {
    const char* Prefix;
    const char* Path;
    const char* Composed;
  } cases[] = {
      {"/api/vorn", "/empenhos", "/api/vorn/empenhos"},
      {"api/vorn/", "empenhos", "/api/vorn/empenhos"},
      {"//api/vorn//", "log", "/api/vorn/log"},
  };
  for (const auto& c : cases) {
    TRouter router;
    router.SetPrefix(c.Prefix);
    EXPECT_EQ(router.ComposePath(c.Path), c.Composed) << c.Prefix << " + " << c.Path;
  }
  TRouter router;
  // The stored prefix has a leading slash and no trailing one, whatever form it was given in.
  EXPECT_EQ(router.SetPrefix("/api/vorn/").Prefix(), "/api/vorn");
}

// A table mixing literal and parameter segments. GoogleTest builds a new fixture for each test, so
// a test may add routes without affecting the others.
class RouteTable : public ::testing::Test {
 protected:
  void SetUp() override {
    Router.SetPrefix("/api/vorn");
    // Some paths lack the leading slash on purpose; they must land under the prefix like the rest.
    // The registration order is checked by the listing test below, so a route added here changes
    // its expected list and the index it uses.
    Router.Get("/empenhos", Named("list"))
        .Get("/empenhos/:id", Named("one"))
        .Get("/empenhos/:pkemp/liquidacoes/:numliq/itens", Named("itens"))
        .Get("/contratos/itens", Named("contract-items"))
        .Get("/contratos/:id", Named("contract"))
        .Get("funcionarios/autorizados", Named("auth-list"))
        .Post("funcionarios/autorizados", Named("auth-add"))
        .Delete("/funcionarios/autorizados/:codif/:codif_socio/:cpf", Named("auth-del"));
  }
  TRouter Router;
};

// A path known under another method answers 405, and a path that fits no pattern answers 404.
// Methods are compared with case, so "get" is a 405 on a path that has a GET route. A trailing
// slash in the request is ignored.
TEST_F(RouteTable, MatchesMethodAndPathAndFillsParameters) {
  struct TCase {
    const char* Method;
    const char* Path;
    int Status;
    const char* Body;
  } cases[] = {
      {"GET", "/api/vorn/empenhos", 200, "list"},
      {"GET", "/api/vorn/empenhos/", 200, "list"},
      {"GET", "/api/vorn/empenhos/15", 200, "one id=15"},
      {"GET", "/api/vorn/empenhos/9/liquidacoes/3/itens", 200, "itens numliq=3 pkemp=9"},
      // A literal segment wins over a parameter at the same place.
      {"GET", "/api/vorn/contratos/itens", 200, "contract-items"},
      {"GET", "/api/vorn/contratos/itens2", 200, "contract id=itens2"},
      {"POST", "/api/vorn/funcionarios/autorizados", 200, "auth-add"},
      {"DELETE", "/api/vorn/funcionarios/autorizados/1/2/123", 200,
       "auth-del codif=1 codif_socio=2 cpf=123"},
      {"DELETE", "/api/vorn/funcionarios/autorizados", 405, "Method Not Allowed"},
      {"POST", "/api/vorn/empenhos/15", 405, "Method Not Allowed"},
      {"get", "/api/vorn/empenhos", 405, "Method Not Allowed"},
      {"GET", "/api/vorn/empenhos/9/liquidacoes/3", 404, "Not Found"},
      {"GET", "/api/vorn/nada", 404, "Not Found"},
      {"GET", "/empenhos", 404, "Not Found"},
      {"GET", "/api/vorn", 404, "Not Found"},
      // HEAD is served by the GET route of its path (the transport leaves the body out).
      {"HEAD", "/api/vorn/empenhos/15", 200, "one id=15"},
      {"HEAD", "/api/vorn/funcionarios/autorizados/1/2/123", 405, "Method Not Allowed"},
      {"HEAD", "/api/vorn/nada", 404, "Not Found"},
  };
  for (const auto& c : cases) {
    THttpRequest request = Request(c.Method, c.Path);
    THttpResponse response = Router.Handle(request);
    EXPECT_EQ(response.Status, c.Status) << c.Method << " " << c.Path;
    EXPECT_EQ(response.Body, c.Body) << c.Method << " " << c.Path;
    // The router's own refusals are plain text; no middleware is installed here to turn them into
    // JSON.
    if (c.Status != 200) {
      EXPECT_EQ(response.ContentType, kTextPlain);
    }
  }
}

TEST_F(RouteTable, HeadTakesTheGetRouteUnlessItHasOneOfItsOwn) {
  // Allowed next to the GET route of the same path, since the method is part of what makes a route
  // unique.
  Router.AddRoute("HEAD", "/contratos/itens", Named("contract-items-head"));
  THttpRequest own = Request("HEAD", "/api/vorn/contratos/itens");
  EXPECT_EQ(Router.Handle(own).Body, "contract-items-head");
  THttpRequest borrowed = Request("HEAD", "/api/vorn/empenhos/15");
  // Handle leaves the index of the matched route in the request, which is why the request is a
  // named variable and not a temporary.
  Router.Handle(borrowed);
  // The index points to the GET route that served the HEAD, so whoever reads it must take the
  // request's method from the request, not from the route.
  EXPECT_EQ(Router.Routes().at(static_cast<std::size_t>(borrowed.Route)).Method, "GET");
  EXPECT_EQ(Router.Routes().at(static_cast<std::size_t>(borrowed.Route)).Pattern,
            "/api/vorn/empenhos/:id");
}

// Parameter names do not tell routes apart: "/empenhos/:outro" matches the same paths as
// "/empenhos/:id" and is refused. The same shape under another method is a different route.
TEST_F(RouteTable, SameMethodAndShapeTwiceIsRefused) {
  EXPECT_THROW(Router.Get("/empenhos/:outro", Named("x")), std::logic_error);
  EXPECT_NO_THROW(Router.Post("/empenhos/:id", Named("x")));
}

TEST_F(RouteTable, ListsRoutesInOrderWithTheirDescriptions) {
  // Describe applies to the route added last, so a router without routes has nothing to describe
  // and throws.
  EXPECT_THROW(TRouter().Describe(1), std::logic_error);
  // Lands on the DELETE route, the last one SetUp adds.
  Router.Describe(std::string("auth-del doc"));
  // The refused route must leave no trace: it is absent from the list expected below.
  EXPECT_THROW(Router.Get("/empenhos/:outro", Named("x")), std::logic_error);
  // A second description replaces the first, so 2 remains.
  Router.Get("/log", Named("log")).Describe(1).Describe(2);

  std::vector<std::string> listed;
  for (const auto& route : Router.Routes()) listed.push_back(route.Method + " " + route.Pattern);
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "GET /api/vorn/empenhos",
                        "GET /api/vorn/empenhos/:id",
                        "GET /api/vorn/empenhos/:pkemp/liquidacoes/:numliq/itens",
                        "GET /api/vorn/contratos/itens",
                        "GET /api/vorn/contratos/:id",
                        "GET /api/vorn/funcionarios/autorizados",
                        "POST /api/vorn/funcionarios/autorizados",
                        "DELETE /api/vorn/funcionarios/autorizados/:codif/:codif_socio/:cpf",
                        "GET /api/vorn/log",
                    }));
  const auto& routes = Router.Routes();
  EXPECT_FALSE(routes.front().Description.has_value());
  // Index 7 is the DELETE route, counting from 0. The any_cast must name the exact type stored,
  // hence the explicit std::string when it was described.
  EXPECT_EQ(std::any_cast<std::string>(routes[7].Description), "auth-del doc");
  EXPECT_EQ(std::any_cast<int>(routes.back().Description), 2);
}

// Records entry and exit of each layer, so the order of the chain can be read off a string.
TMiddleware Trace(std::string& ALog, std::string AName) {
  // The log is held by reference and must outlive the router that keeps this middleware; the name
  // is copied.
  return [&ALog, AName](THttpRequest&, THttpResponse&, const TNext& ANext) {
    ALog += AName + ">";
    ANext();
    ALog += "<" + AName;
  };
}

TEST(MiddlewareChain, FirstAppendedIsOutermostAndRunsForUnknownPaths) {
  std::string log;
  TRouter router;
  // The layer added first wraps the later ones: "a" enters first and leaves last, with the handler
  // "h" in the middle.
  router.SetPrefix("/api/vorn").Use(Trace(log, "a")).Use(Trace(log, "b"));
  router.Get("/x", [&](THttpRequest&, THttpResponse&) { log += "h"; });
  auto request = Request("GET", "/api/vorn/x");
  EXPECT_FALSE(router.Handle(request).ChainStopped);
  EXPECT_EQ(log, "a>b>h<b<a");

  log.clear();
  // No route matches, yet both layers still run; only the "h" is gone from the log.
  request = Request("GET", "/elsewhere");
  THttpResponse unknown = router.Handle(request);
  EXPECT_EQ(unknown.Status, 404);
  EXPECT_FALSE(unknown.ChainStopped);  // the router answered, not a middleware
  EXPECT_EQ(log, "a>b><b<a");
}

TEST(MiddlewareChain, NextRunsTheRestOfTheChainOnce) {
  std::string log;
  TRouter router;
  // Added before the trace layer, so the trace is part of the rest that the second call would
  // repeat. A log of "inner>h<inner" shows a single pass.
  router.Use([&](THttpRequest&, THttpResponse&, const TNext& ANext) {
    ANext();
    ANext();  // a second call does not run the rest again
  });
  router.Use(Trace(log, "inner"));
  router.Get("/x", [&](THttpRequest&, THttpResponse&) { log += "h"; });
  auto request = Request("GET", "/x");
  EXPECT_FALSE(router.Handle(request).ChainStopped);
  EXPECT_EQ(log, "inner>h<inner");
}

TEST(MiddlewareChain, ReturningWithoutNextStopsTheChainAndOuterLayersComeBackNormally) {
  std::string log;
  TRouter router;
  router.Use(JsonBody()).Use(HandleException()).Use(Trace(log, "outer"));
  // Stops the chain by never calling its TNext, which is left unnamed. It sits between the two
  // trace layers, so the log shows which side of it ran.
  router.Use([](THttpRequest& ARequest, THttpResponse& AResponse, const TNext&) {
    if (ARequest.Path == "/quiet") return;  // answers with what the response already holds
    AResponse.Status = 401;
    AResponse.SendJson(R"({"error":"Token not found"})");
  });
  router.Use(Trace(log, "inner"));
  router.Get("/x", [&](THttpRequest&, THttpResponse&) { log += "h"; });
  router.Get("/quiet", [&](THttpRequest&, THttpResponse&) { log += "h"; });

  auto request = Request("GET", "/x");
  THttpResponse response = router.Handle(request);
  EXPECT_EQ(response.Status, 401);
  EXPECT_EQ(response.Body, R"({"error":"Token not found"})");
  // The layers outside the one that stopped still finish, and the answer leaves as JSON with its
  // charset.
  EXPECT_EQ(response.ContentType, "application/json; charset=UTF-8");
  EXPECT_TRUE(response.ChainStopped);
  EXPECT_EQ(log, "outer><outer");  // the inner layers and the route never ran

  log.clear();
  request = Request("GET", "/quiet");
  response = router.Handle(request);
  // Nothing wrote to this response, so it has the default status and an empty body; ChainStopped
  // is what tells it from a route that answered nothing.
  EXPECT_EQ(response.Status, 200);
  EXPECT_EQ(response.Body, "");
  EXPECT_TRUE(response.ChainStopped);
  EXPECT_EQ(log, "outer><outer");
}

// The chain of a running service, minus the parts other modules add.
class Pipeline : public ::testing::Test {
 protected:
  // JsonBody is the outer layer, so an error that HandleException turns into an answer comes back
  // to it as a normal return.
  void SetUp() override { Router.Use(JsonBody("UTF-8")).Use(HandleException()); }
  // Takes the request by value so that tests can pass a temporary, as Handle needs an object it
  // may change. What the chain writes into the request is lost with the copy.
  THttpResponse Run(THttpRequest ARequest) { return Router.Handle(ARequest); }
  TRouter Router;
};

TEST_F(Pipeline, ErrorsBecomeJsonAnswers) {
  Router.Get("/plain", [](THttpRequest&, THttpResponse&) { throw std::runtime_error("falhou"); });
  // A status of 400 or more set before the throw is kept, so this answers 422, while "/plain"
  // starts from 200 and ends at 500.
  Router.Get("/status", [](THttpRequest&, THttpResponse& AResponse) {
    AResponse.Status = 422;
    throw std::runtime_error("inválido");
  });
  Router.Get("/http", [](THttpRequest&, THttpResponse&) {
    EHttpError e(404, "Registro não encontrado!");
    // The optional hint becomes a second member of the JSON answer; the rows without one expect no
    // "hint" at all.
    e.Hint = "confira o id";
    throw e;
  });
  Router.Get("/other", [](THttpRequest&, THttpResponse&) { throw 42; });
  struct TCase {
    const char* Path;
    int Status;
    const char* Json;
  } cases[] = {
      {"/plain", 500, R"({"error":"falhou"})"},
      {"/status", 422, R"({"error":"inválido"})"},
      {"/http", 404, R"({"error":"Registro não encontrado!","hint":"confira o id"})"},
      {"/other", 500, R"({"error":"Unknown error"})"},
  };
  for (const auto& c : cases) {
    THttpResponse response = Run(Request("GET", c.Path));
    EXPECT_EQ(response.Status, c.Status) << c.Path;
    // Parsed values are compared, so spacing and the order of members don't matter.
    EXPECT_EQ(boost::json::parse(response.Body), boost::json::parse(c.Json)) << c.Path;
    EXPECT_EQ(response.ContentType, "application/json; charset=UTF-8") << c.Path;
  }
}

// Execute fills the response and still lets the exception out, whereas Handle catches it and
// answers.
TEST(RouterErrors, HandlerErrorBelowFourHundredSetsInternalApplicationError) {
  TRouter router;
  router.Get("/x", [](THttpRequest&, THttpResponse&) { throw std::runtime_error("boom"); });
  router.Get("/y", [](THttpRequest&, THttpResponse&) { throw EHttpError(409, "conflito"); });
  auto request = Request("GET", "/x");
  THttpResponse response;
  EXPECT_THROW(router.Execute(request, response), std::runtime_error);
  EXPECT_EQ(response.Status, 500);
  EXPECT_EQ(response.Body, "Internal Application Error");

  request = Request("GET", "/y");
  // Starts from a fresh response; the 500 left by the first call would otherwise hide whether the
  // second one changed the status.
  response = THttpResponse();
  EXPECT_THROW(router.Execute(request, response), EHttpError);
  EXPECT_EQ(response.Status, 200);  // HTTP errors are left to the exception middleware

  // With no exception middleware at all, the host still answers: a 500 page.
  request = Request("GET", "/x");
  response = router.Handle(request);
  EXPECT_EQ(response.Status, 500);
  // The host's page shows the error's message, unlike the fixed text that Execute left in the
  // body.
  EXPECT_NE(response.Body.find("boom"), std::string::npos);
  EXPECT_EQ(response.ContentType, "text/html; charset=UTF-8");
}

// Parsing needs both a writing method and a JSON content type, which is matched without regard to
// case or a charset after it. An empty body with that type is invalid JSON and answers 400.
TEST_F(Pipeline, JsonBodyIsParsedOnlyForWritesWithJsonContentType) {
  std::optional<boost::json::value> seen;
  // Kept apart from the parsed value, since that is empty both when the handler got an unparsed
  // body and when it never ran.
  bool reached = false;
  auto handler = [&](THttpRequest& ARequest, THttpResponse& AResponse) {
    reached = true;
    seen = ARequest.JsonBody;
    AResponse.Status = 204;
  };
  Router.Post("/w", handler).Get("/w", handler).AddRoute("PATCH", "/w", handler);
  struct TCase {
    const char* Method;
    const char* ContentType;
    const char* Body;
    int Status;
    bool Parsed;
  } cases[] = {
      {"POST", "application/json", R"({"cpf":"1"})", 204, true},
      {"PATCH", "Application/JSON; charset=utf-8", "[1,2]", 204, true},
      {"POST", "text/plain", "not json", 204, false},
      {"GET", "application/json", "not json", 204, false},
      {"POST", "application/json", "{\"cpf\":", 400, false},
      {"POST", "application/json", "", 400, false},
  };
  for (const auto& c : cases) {
    // The handler writes to these through references, so they must be cleared or a case would see
    // the result of the one before.
    reached = false;
    seen.reset();
    THttpRequest request = Request(c.Method, "/w");
    request.Headers = {{"Content-Type", c.ContentType}};
    request.Body = c.Body;
    THttpResponse response = Run(request);
    EXPECT_EQ(response.Status, c.Status) << c.Method << " " << c.Body;
    EXPECT_EQ(seen.has_value(), c.Parsed) << c.Method << " " << c.Body;
    // A body that can't be parsed ends the request in the middleware: the handler is not reached,
    // and the refusal is plain text, not JSON.
    if (c.Status == 400) {
      EXPECT_FALSE(reached);
      EXPECT_TRUE(response.ChainStopped);
      EXPECT_EQ(response.Body, "Invalid JSON");
      EXPECT_EQ(response.ContentType, kTextPlain);
    }
  }
}

// A content type set by the handler passes through the JSON middlewares unchanged.
TEST_F(Pipeline, PlainAnswersKeepTheirContentType) {
  Router.Get("/t", [](THttpRequest&, THttpResponse& AResponse) {
    AResponse.ContentType = "text/csv";
    AResponse.Send("a;b");
  });
  THttpResponse response = Run(Request("GET", "/t"));
  EXPECT_EQ(response.ContentType, "text/csv");
  EXPECT_EQ(response.Body, "a;b");
}

}  // namespace
}  // namespace vorn::test

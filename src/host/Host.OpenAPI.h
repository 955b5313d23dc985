#pragma once
// The OpenAPI 3.1 document of the service, generated from the route table: every registered route
// with its method, summary, parameters, request body, security and every status it can answer. A
// resource route (one described by a TRouteAnswer) takes its parameters and answers from its
// designs; a route of the host itself carries a THostRouteDoc (a route with neither appears with
// its method and path and an undescribed 200). The answers every route shares (the
// transport's limits, the token middleware's refusals, failures) are added to each, and examples
// answered from the demo rows (Host.OpenAPI.Examples.json) to the operations they belong to.

#include "Http.Router.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// What a route the host registers itself answers, beside the answers every route shares: OpenAPI
// JSON text of its own parameters (an array), request body and responses (status -> response),
// and the failures of its own that its 500 answer lists.
struct THostRouteDoc {
  std::string Summary;
  std::string Description;
  std::string Parameters = "[]";
  std::string RequestBody{};  // empty: the route reads no body
  std::string Responses = "{}";
  std::vector<std::string> Failures{};
};

// The document of ARouter's routes as JSON text. Routes matching one of APublicPaths (as the
// token middleware matches them) need no token.
std::string OpenApiDocument(const platform::TRouter& ARouter,
                            const std::vector<std::string>& APublicPaths);

// Registers GET APath on ARouter, answering the document of ARouter's routes. The document is built
// at the first request, when start-up has registered every route, and served from then on; ARouter
// must outlive the requests.
void RegisterOpenApi(platform::TRouter& ARouter, std::string_view APath,
                     std::vector<std::string> APublicPaths);

// The examples of the document: the answers of the demo rows (db/demo) by operation, as
// Host.OpenAPI.Examples.json holds them (compiled in).
std::string_view OpenApiExamples();

}  // namespace vorn

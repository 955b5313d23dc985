#pragma once
// The OpenAPI 3.1 document of the service, generated from the route table: every registered route
// with its method, path parameters and security; a resource route (one described by a
// TRouteAnswer) also with its query parameters and the answer its designs give; any other route
// with a generic answer.

#include "Http.Router.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// The document of ARouter's routes as JSON text. Routes matching one of APublicPaths (as the
// token middleware matches them) need no token.
std::string OpenApiDocument(const platform::TRouter& ARouter,
                            const std::vector<std::string>& APublicPaths);

// Registers GET APath on ARouter, answering the document of ARouter's routes. The document is built
// at the first request, when start-up has registered every route, and served from then on; ARouter
// must outlive the requests.
void RegisterOpenApi(platform::TRouter& ARouter, std::string_view APath,
                     std::vector<std::string> APublicPaths);

}  // namespace vorn

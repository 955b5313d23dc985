#pragma once
// POST /test/connection: {"server", "port", "database"} -> 204 when a connection succeeds.

#include "Http.Router.h"

namespace vorn::Controllers::Test::Connection {

void Registry(platform::TRouter& ARouter);

// The handler: the JSON body (none, when the request did not declare JSON, counts as an object
// without members) goes to TServiceTestConnection::Test; success answers 204 without a body.
void TestConnection(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse);

}  // namespace vorn::Controllers::Test::Connection

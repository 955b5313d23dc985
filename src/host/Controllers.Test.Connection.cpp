/*
 * Registers the connection test route and its handler, which answers 204 only if the test returns
 * without raising.
 */
#include "Controllers.Test.Connection.h"

#include "Services.Test.Connection.h"

#include <stdexcept>

namespace vorn::Controllers::Test::Connection {

void Registry(platform::TRouter& ARouter) {
  ARouter.Post("/test/connection", &TestConnection);
}

void TestConnection(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
  boost::json::object params;
  if (ARequest.JsonBody) {
    // A body of another JSON kind, such as an array, is refused before the test runs.
    if (!ARequest.JsonBody->is_object())
      throw std::runtime_error("The request body is not a JSON object");
    params = ARequest.JsonBody->get_object();
  }
  TServiceTestConnection().Test(std::move(params));
  AResponse.Status = 204;
  AResponse.Send("");
}

}  // namespace vorn::Controllers::Test::Connection

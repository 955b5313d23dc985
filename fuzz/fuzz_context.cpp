// The request context of a service built from a fuzzed request: the input's first line is the
// "_token" cookie value, the second the Authorization header, the third the "x-username" header.
// The token middleware (public path, no outbound call) attaches the payload first, as in a real
// request. Errors are fine; crashes and undefined behaviour are not.

#include "FuzzInput.h"
#include "Middleware.JWT.h"
#include "Request.Context.h"

#include <exception>

namespace {

using namespace vorn;

void BuildContext(platform::THttpRequest& ARequest) {
  try {
    auto context = TServiceBaseContext::New(ARequest);
    (void)context->Authorization();
    (void)context->LoggedUser();
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  static const platform::TMiddleware middleware = JWT("http://127.0.0.1:9/", {"/api/vorn/ping"}, 1);
  const auto pieces = fuzz::Pieces(AData, ASize, 3);
  platform::THttpRequest request;
  request.Method = "GET";
  request.Path = "/api/vorn/ping";
  request.Headers = {{"Cookie", "_token=" + (pieces.size() > 0 ? pieces[0] : std::string())},
                     {"Authorization", pieces.size() > 1 ? pieces[1] : std::string()},
                     {"x-username", pieces.size() > 2 ? pieces[2] : std::string()}};
  request.QueryParams = {{"fields", pieces.size() > 2 ? pieces[2] : std::string()}};

  BuildContext(request);  // without a payload
  platform::THttpResponse response;
  try {
    middleware(request, response, [&] { BuildContext(request); });
  } catch (const std::exception&) {
  }
  return 0;
}

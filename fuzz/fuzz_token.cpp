// Token and cookie decoding of the access-token middleware on public paths (no call to the
// authentication service): the input's first line is the "_token" cookie value, the second the
// Authorization header, the third picks the path. Both also go straight through the payload
// decoder. Errors are fine; crashes and undefined behaviour are not.

#include "FuzzInput.h"
#include "Middleware.JWT.h"
#include "Token.Cookie.h"

#include <exception>

namespace {

using namespace vorn;

const std::vector<std::string> kPublicPaths{"/api/vorn/ping", "/api/vorn/auth/refresh/:id"};

void ThroughMiddleware(const platform::TMiddleware& AMiddleware, platform::THttpRequest ARequest) {
  platform::THttpResponse response;
  try {
    AMiddleware(ARequest, response, [&] {
      if (ARequest.Session) (void)ARequest.Session->size();
    });
  } catch (const std::exception&) {
  }
}

void ThroughDecoder(const std::string& AAuthorization) {
  try {
    (void)jwt::DecodePayload(AAuthorization);
    (void)jwt::DecodePayload("bearer " + AAuthorization);
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  static const platform::TMiddleware middleware = JWT("http://127.0.0.1:9/", kPublicPaths, 1);
  const auto pieces = fuzz::Pieces(AData, ASize, 3);
  const std::string cookie = pieces.size() > 0 ? pieces[0] : "";
  const std::string header = pieces.size() > 1 ? pieces[1] : "";
  const std::string path = pieces.size() > 2 && !pieces[2].empty()
                               ? "/api/vorn/auth/refresh/" + pieces[2]
                               : "/api/vorn/ping";
  platform::THttpRequest request;
  request.Method = "GET";
  request.Path = path;
  request.Headers = {{"Cookie", "a=1; _token=" + cookie}};
  ThroughMiddleware(middleware, request);
  request.Headers = {{"Authorization", header}, {"Cookie", "_token=" + cookie}};
  ThroughMiddleware(middleware, request);

  try {
    if (auto decoded = ReadTokenCookie(request)) ThroughDecoder(decoded->Text);
  } catch (const std::exception&) {
  }
  ThroughDecoder(header);
  return 0;
}

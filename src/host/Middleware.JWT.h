#pragma once
// The access-token middleware: finds the caller's token (Authorization header or "_token" cookie),
// has the authentication service confirm it, and attaches the token's payload to the request as
// its Session while the rest of the chain runs. One list of public paths passes without a token.
// A request it refuses is answered here and goes no further.

#include "Http.Client.h"
#include "Http.Types.h"

#include <boost/json/object.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Sends the token confirmation to the authentication service and returns its answer; raises
// platform::EHttpClientError when no answer arrives or its status lies outside 200-299, as
// platform::THttpClient::Send (the one start-up uses) does.
using TTokenConfirmation =
    std::function<platform::THttpClientResponse(const platform::THttpClientRequest&)>;

// Stores the address (ending with "/"), the public paths and the system identifier for every
// request (a second call replaces them) and returns the middleware, which confirms tokens through
// AConfirmation. Call during start-up only.
platform::TMiddleware JWT(const std::string& AAddress, const std::vector<std::string>& APublicPaths,
                          int ASystemId,
                          TTokenConfirmation AConfirmation = &platform::THttpClient::Send);

// The pieces of the middleware that the tests and the fuzz targets reach.
namespace jwt {

// True when APath matches one of the public paths: ":name" segments match any run of characters
// other than "/", and one trailing "/" on either side does not matter; case-sensitive.
bool IsPublicPath(std::string_view APath, const std::vector<std::string>& APublicPaths);

// The payload of an authorization text ("bearer <header>.<payload>.<signature>"); empty when the
// token does not have three parts or its payload is not JSON; raises when it is JSON that is not
// an object.
std::shared_ptr<const boost::json::object> DecodePayload(std::string_view AAuthorization);

// The time in the payload's "exp" (seconds since 1970, as a JSON number); nullopt when the payload
// has none or cannot be decoded. An "exp" that is no number gives the earliest time there is, so a
// caller bounding anything by it keeps nothing.
std::optional<std::chrono::system_clock::time_point> Expiry(std::string_view AAuthorization);

}  // namespace jwt
}  // namespace vorn

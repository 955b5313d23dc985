/*
 * Builds a closure that parses a JSON request body before the rest of the chain runs and labels a
 * JSON answer after it. The parsed value reaches inner middlewares and handlers through
 * ARequest.JsonBody.
 */
#include "Http.Middleware.Json.h"

#include "Http.Router.h"
#include "Text.h"

#include <boost/json/parse.hpp>

#include <algorithm>

namespace vorn::platform {
namespace {

bool CarriesJson(const THttpRequest& ARequest) {
  const auto& m = ARequest.Method;
  if (m != "PUT" && m != "POST" && m != "PATCH") return false;
  return ContainsText(ARequest.Header("Content-Type"), "application/json");
}

}  // namespace

TMiddleware JsonBody(std::string ACharset) {
  std::string contentType = "application/json; charset=" + ACharset;
  return [contentType](THttpRequest& ARequest, THttpResponse& AResponse, const TNext& ANext) {
    if (CarriesJson(ARequest)) {
      boost::system::error_code ec;
      boost::json::value body = boost::json::parse(ARequest.Body, ec);
      if (ec) {
        AResponse.Status = 400;
        AResponse.ContentType = std::string(kTextPlain);
        AResponse.Send("Invalid JSON");
        return;
      }
      ARequest.JsonBody = std::move(body);
    }
    // Needed on both ways out of ANext: TRouter::Dispatch hands a handler's error to AnswerError
    // and then rethrows, so a response can be filled in while an exception passes through.
    auto setContentType = [&] {
      if (AResponse.JsonContent) AResponse.ContentType = contentType;
    };
    try {
      ANext();
    } catch (...) {
      setContentType();
      throw;
    }
    setContentType();
  };
}

}  // namespace vorn::platform

#include "Http.Middleware.Json.h"

#include "Http.Router.h"

#include <boost/json/parse.hpp>

#include <algorithm>
#include <cctype>

namespace vorn::platform {
namespace {

bool ContainsNoCase(std::string_view AText, std::string_view AWord) {
  auto it = std::search(AText.begin(), AText.end(), AWord.begin(), AWord.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
  return it != AText.end();
}

bool CarriesJson(const THttpRequest& ARequest) {
  const auto& m = ARequest.Method;
  if (m != "PUT" && m != "POST" && m != "PATCH") return false;
  return ContainsNoCase(ARequest.Header("Content-Type"), "application/json");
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
        throw EHttpInterrupted();
      }
      ARequest.JsonBody = std::move(body);
    }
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

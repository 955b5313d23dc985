/*
 * Reads the "_token" cookie by cutting, percent-decoding and then parsing it, and gives its JSON
 * members as text.
 */
#include "Token.Cookie.h"

#include "Http.Error.h"
#include "Json.Text.h"

#include <boost/json/parse.hpp>
#include <boost/url/pct_string_view.hpp>

#include <stdexcept>

namespace vorn {

std::optional<std::string> TTokenCookie::Key(std::string_view AKey) const {
  const boost::json::value* member = Object ? Object->if_contains(AKey) : nullptr;
  if (!member) return std::nullopt;
  return platform::JsonText(*member);
}

std::optional<TTokenCookie> ReadTokenCookie(const platform::THttpRequest& ARequest) {
  std::optional<std::string> cookie = ARequest.Cookie("_token");
  if (!cookie) return std::nullopt;
  // Cutting before decoding keeps an encoded "=": "ab%3D=x" becomes "ab%3D", then "ab=". Without
  // any "=", find gives npos and the whole value stays.
  const std::string_view value = std::string_view(*cookie).substr(0, cookie->find('='));
  auto encoded = boost::urls::make_pct_string_view(value);
  if (value.empty() || !encoded) return std::nullopt;

  TTokenCookie result;
  result.Text = encoded->decode();
  boost::system::error_code ec;
  boost::json::value parsed = boost::json::parse(result.Text, ec);
  // Text that is not JSON is still returned, with Object unset.
  if (ec) return result;
  if (!parsed.is_object())
    throw platform::EHttpError::Internal("The \"_token\" cookie is not a JSON object");
  result.Object = std::move(parsed.get_object());
  return result;
}

}  // namespace vorn

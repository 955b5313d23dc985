/*
 * Collects what services ask of one HTTP request: query parameters, headers, the authorization
 * text, the session payload and the user's name. The constructor does the gathering, so a
 * malformed "_token" cookie can already raise there, and the methods then answer from the members
 * it filled. A name set through the LoggedUser setter takes precedence over whatever the payload
 * or a header says.
 */
#include "Services.Base.Context.h"

#include "Json.Text.h"
#include "Text.h"

#include <boost/json/parse.hpp>
#include <boost/url/decode_view.hpp>
#include <boost/url/pct_string_view.hpp>

#include <algorithm>
#include <stdexcept>

namespace vorn {
namespace {

// A cookie value with its %XX escapes decoded; a value that is not valid percent-encoding is
// taken as it is.
std::string UrlDecode(const std::string& AValue) {
  auto encoded = boost::urls::make_pct_string_view(AValue);
  if (!encoded) return AValue;
  boost::urls::decode_view decoded = **encoded;
  return std::string(decoded.begin(), decoded.end());
}

// The "access_key" of a "_token" cookie holding a JSON object; empty for text that is not JSON.
std::string AccessKeyOfCookie(const platform::THttpRequest& ARequest) {
  auto cookie = ARequest.Cookie("_token");
  if (!cookie) return {};
  boost::system::error_code ec;
  boost::json::value value = boost::json::parse(UrlDecode(*cookie), ec);
  if (ec) return {};
  // Text that does not parse counts as no key, but valid JSON of another kind raises: abc gives an
  // empty key, 12 throws.
  if (!value.is_object()) throw std::runtime_error("The \"_token\" cookie is not a JSON object");
  const auto* key = value.as_object().if_contains("access_key");
  return key ? platform::JsonText(*key) : std::string();
}

std::int64_t IntegerMember(const boost::json::object& AObject, std::string_view AName) {
  const auto* v = AObject.if_contains(AName);
  if (!v) return 0;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64()) return static_cast<std::int64_t>(v->get_uint64());
  if (v->is_double()) {
    // Converting a double outside the integer range is undefined: such a number counts as 0.
    const double d = v->get_double();
    // 2^63 is exact as a double while the largest int64 is not, so the strict < stops at the first
    // value past the range. NaN fails both comparisons and also gives 0.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    return d > -kLimit && d < kLimit ? static_cast<std::int64_t>(d) : 0;
  }
  if (v->is_string()) {
    try {
      return std::stoll(std::string(v->get_string()));
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

}  // namespace

TServiceBaseContext::TServiceBaseContext(platform::THttpRequest& ARequest) : FRequest(ARequest) {
  for (const auto& [name, value] : ARequest.QueryParams) FQueryParams[name] = value;
  for (const auto& [name, value] : ARequest.Headers) FHeaders.emplace(name, value);
  FAuthorization = ARequest.Header("Authorization");
  if (platform::IsBlank(FAuthorization)) FAuthorization = AccessKeyOfCookie(ARequest);
  // The word is looked for anywhere, in any letter case: "Bearer abc" stays as it is, a bare "abc"
  // becomes "bearer abc".
  if (platform::Lower(FAuthorization).find("bearer") == std::string::npos)
    FAuthorization = "bearer " + FAuthorization;
  if (ARequest.Session) FPayload = *ARequest.Session;
}

std::shared_ptr<IServiceBaseContext> TServiceBaseContext::New(platform::THttpRequest& ARequest) {
  return std::make_shared<TServiceBaseContext>(ARequest);
}

const boost::json::object* TServiceBaseContext::Payload() const {
  return FPayload ? &*FPayload : nullptr;
}

std::string TServiceBaseContext::LoggedUser() const {
  if (!platform::IsBlank(FLoggedUser)) return FLoggedUser;
  if (!FPayload) return "undefined";
  // Type 2, given as a number or as the text "2", takes the name from the header; without that
  // header the lookup falls through to "user", which must then exist.
  if (IntegerMember(*FPayload, "type") == 2)
    if (auto it = FHeaders.find("x-username"); it != FHeaders.end()) return it->second;
  const auto* user = FPayload->if_contains("user");
  if (!user) throw std::runtime_error("Value 'user' not found");
  return platform::JsonText(*user);
}

// A blank name brings the payload lookup back. shared_from_this needs a context owned by a
// shared_ptr, as New makes it.
std::shared_ptr<IServiceBaseContext> TServiceBaseContext::LoggedUser(const std::string& AValue) {
  FLoggedUser = AValue;
  return shared_from_this();
}

}  // namespace vorn

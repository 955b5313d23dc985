/*
 * Takes what a handler needs out of the request once, in the constructor, so later reads of
 * parameters, headers, payload and authorization use the context's own copies. The authorization
 * comes from the header or, failing that, from the token cookie. The user is worked out anew at
 * each call from the explicit value, the payload and the headers. The request itself is held by
 * reference and must outlive the context for WebRequest to be usable.
 */
#include "Request.Context.h"

#include "Json.Text.h"
#include "Text.h"

#include <boost/json/parse.hpp>
#include <boost/url/pct_string_view.hpp>

#include <algorithm>
#include <stdexcept>

namespace vorn {
namespace {

std::int64_t IntegerMember(const boost::json::object& AObject, std::string_view AName) {
  const auto* v = AObject.if_contains(AName);
  if (!v) return 0;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64()) return static_cast<std::int64_t>(v->get_uint64());
  if (v->is_double()) {
    // Converting a double outside the integer range is undefined: such a number counts as 0.
    const double d = v->get_double();
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    return d > -kLimit && d < kLimit ? static_cast<std::int64_t>(d) : 0;
  }
  // stoll reads the leading number and ignores what follows, so "2" and "2abc" both give 2; text
  // without a leading number, or one out of range, throws and counts as 0.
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

std::optional<std::string> TTokenCookie::Key(std::string_view AKey) const {
  const boost::json::value* member = Object ? Object->if_contains(AKey) : nullptr;
  if (!member) return std::nullopt;
  return platform::JsonText(*member);
}

std::optional<TTokenCookie> ReadTokenCookie(const platform::THttpRequest& ARequest) {
  std::optional<std::string> cookie = ARequest.Cookie("_token");
  if (!cookie) return std::nullopt;
  // Without a "=" find gives npos and substr keeps the whole value; "abc=def" gives "abc".
  const std::string_view value = std::string_view(*cookie).substr(0, cookie->find('='));
  auto encoded = boost::urls::make_pct_string_view(value);
  if (value.empty() || !encoded) return std::nullopt;

  TTokenCookie result;
  result.Text = encoded->decode();
  boost::system::error_code ec;
  boost::json::value parsed = boost::json::parse(result.Text, ec);
  // Text that is not JSON is still a result: Text is set, Object stays empty, and Key then gives
  // nullopt.
  if (ec) return result;
  if (!parsed.is_object()) throw std::runtime_error("The \"_token\" cookie is not a JSON object");
  result.Object = std::move(parsed.get_object());
  return result;
}

TServiceBaseContext::TServiceBaseContext(platform::THttpRequest& ARequest) : FRequest(ARequest) {
  for (const auto& [name, value] : ARequest.QueryParams) FQueryParams[name] = value;
  // emplace leaves an existing entry alone, so the first line of a repeated header stays, while
  // the assignment above lets the last parameter win.
  for (const auto& [name, value] : ARequest.Headers) FHeaders.emplace(name, value);
  FAuthorization = ARequest.Header("Authorization");
  // The cookie is read only when the header is blank, so a malformed cookie cannot fail a request
  // that sends its own authorization.
  if (platform::IsBlank(FAuthorization)) {
    const std::optional<TTokenCookie> cookie = ReadTokenCookie(ARequest);
    FAuthorization = cookie ? cookie->Key("access_key").value_or("") : "";
  }
  // "abc" becomes "bearer abc", "Bearer abc" stays as it is, and no credentials at all give
  // "bearer ".
  if (platform::Lower(FAuthorization).find("bearer") == std::string::npos)
    FAuthorization = "bearer " + FAuthorization;
  if (ARequest.Session) FPayload = *ARequest.Session;
}

// The context must be owned by a shared_ptr, because the LoggedUser setter calls shared_from_this,
// which throws otherwise.
std::shared_ptr<IServiceBaseContext> TServiceBaseContext::New(platform::THttpRequest& ARequest) {
  return std::make_shared<TServiceBaseContext>(ARequest);
}

const boost::json::object* TServiceBaseContext::Payload() const {
  return FPayload ? &*FPayload : nullptr;
}

std::string TServiceBaseContext::LoggedUser() const {
  if (!platform::IsBlank(FLoggedUser)) return FLoggedUser;
  if (!FPayload) return "undefined";
  if (IntegerMember(*FPayload, "type") == 2)
    if (auto it = FHeaders.find("x-username"); it != FHeaders.end()) return it->second;
  const auto* user = FPayload->if_contains("user");
  if (!user) throw std::runtime_error("Value 'user' not found");
  return platform::JsonText(*user);
}

std::shared_ptr<IServiceBaseContext> TServiceBaseContext::LoggedUser(const std::string& AValue) {
  FLoggedUser = AValue;
  return shared_from_this();
}

}  // namespace vorn

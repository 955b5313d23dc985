#pragma once
// What a route needs to know about the HTTP request it serves, detached from the request:
// token payload, query parameters, headers, the caller's authorization and the logged user.

#include "Http.Types.h"

#include <boost/json/object.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The "_token" cookie, read the one way both the token middleware and the context read it.
struct TTokenCookie {
  std::string Text;                           // the value, percent-decoded
  std::optional<boost::json::object> Object;  // Text parsed, when it is JSON

  // The member AKey of Object as text (null as ""); nullopt when Object is absent or lacks it.
  std::optional<std::string> Key(std::string_view AKey) const;
};

// The "_token" cookie of ARequest: the value after the name, up to a further "=" when there is
// one, percent-decoded, and parsed when it is JSON. nullopt when there is no such cookie, its
// value is empty, or it holds a broken %-escape: a token that cannot be read counts as none.
// Raises std::runtime_error when the value is JSON other than an object.
std::optional<TTokenCookie> ReadTokenCookie(const platform::THttpRequest& ARequest);

class IServiceBaseContext {
 public:
  virtual ~IServiceBaseContext() = default;
  // Copy of the token payload; nullptr when the request carried no decodable token.
  virtual const boost::json::object* Payload() const = 0;
  virtual platform::THttpRequest& WebRequest() const = 0;
  // Names as sent, values decoded; a repeated name keeps its last value.
  virtual const std::map<std::string, std::string>& QueryParams() const = 0;
  // One entry per header name as sent (first line of a repeated name), value trimmed.
  virtual const std::map<std::string, std::string>& Headers() const = 0;
  // The explicitly set user; else "undefined" without payload; else the "x-username" header for
  // a payload of "type" 2; else the payload's "user" (error "Value 'user' not found" if absent).
  virtual std::string LoggedUser() const = 0;
  virtual std::shared_ptr<IServiceBaseContext> LoggedUser(const std::string& AValue) = 0;
  // Always contains "bearer" in some letter case.
  virtual const std::string& Authorization() const = 0;
};

class TServiceBaseContext final : public IServiceBaseContext,
                                  public std::enable_shared_from_this<TServiceBaseContext> {
 public:
  // A "_token" cookie holding JSON other than an object raises.
  static std::shared_ptr<IServiceBaseContext> New(platform::THttpRequest& ARequest);

  const boost::json::object* Payload() const override;
  platform::THttpRequest& WebRequest() const override { return FRequest; }
  const std::map<std::string, std::string>& QueryParams() const override { return FQueryParams; }
  const std::map<std::string, std::string>& Headers() const override { return FHeaders; }
  std::string LoggedUser() const override;
  std::shared_ptr<IServiceBaseContext> LoggedUser(const std::string& AValue) override;
  const std::string& Authorization() const override { return FAuthorization; }

  explicit TServiceBaseContext(platform::THttpRequest& ARequest);  // use New

 private:
  std::optional<boost::json::object> FPayload;
  std::map<std::string, std::string> FQueryParams;
  std::map<std::string, std::string> FHeaders;
  platform::THttpRequest& FRequest;
  std::string FAuthorization;
  std::string FLoggedUser;
};

}  // namespace vorn

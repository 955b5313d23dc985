#pragma once
// The "_token" cookie, as the token middleware reads it.

#include "Http.Types.h"

#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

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

}  // namespace vorn

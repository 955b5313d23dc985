#pragma once
// The token confirmation's settings, read once at start-up.

#include <boost/json/object.hpp>

#include <chrono>

namespace vorn {

struct TAuthSettings {
  // The longest window "segundosCacheToken" may give: one day.
  static constexpr std::chrono::seconds kMaxCacheSeconds{86400};

  // "segundosCacheToken": for how long a token the authentication service confirmed passes again
  // without asking it; 0 asks at every request.
  std::chrono::seconds CacheSeconds{0};

  // Takes the keys from the settings; absent or null gives the defaults. A value that is no whole
  // number from 0 to kMaxCacheSeconds (a number or its text) raises, naming the key.
  static TAuthSettings From(const boost::json::object& ASettings);
};

}  // namespace vorn

/*
 * Turns the settings object into TAuthSettings, raising on a value it cannot accept instead of
 * falling back to the default.
 */
#include "Settings.Auth.h"

#include "Settings.File.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vorn {

TAuthSettings TAuthSettings::From(const boost::json::object& ASettings) {
  constexpr const char* kKey = "segundosCacheToken";
  TAuthSettings settings;
  const std::string text = TSettings::Text(ASettings, kKey, "0");
  std::int64_t seconds = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be consumed: "30s" stops at the "s" and raises, as does "1.5" at its
  // point. On a failed parse, seconds keeps -1.
  if (error != std::errc() || end != text.data() + text.size() || seconds < 0 ||
      seconds > kMaxCacheSeconds.count())
    throw std::runtime_error("The settings value of \"" + std::string(kKey) +
                             "\" must be a whole number of seconds from 0 to " +
                             std::to_string(kMaxCacheSeconds.count()) + ", not " + text);
  settings.CacheSeconds = std::chrono::seconds(seconds);
  return settings;
}

}  // namespace vorn

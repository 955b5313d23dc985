#pragma once
// The cross-origin middleware: adds the cross-origin answer headers to every request that reaches
// it and answers preflight (OPTIONS) requests itself with 204, without passing them on.

#include "Http.Types.h"

#include <string>
#include <vector>

namespace vorn {

// The origins of the setting "origensPermitidas" (a JSON array of texts) of the settings file
// ASettingsFile. A missing settings file, a missing setting or one that is not an array allows no
// origin.
std::vector<std::string> ReadAllowedOrigins(const std::string& ASettingsFile);

// The middleware for the origins read once now from the settings file ASettingsFile.
platform::TMiddleware CORSFromSettings(const std::string& ASettingsFile);
// The middleware for the given origins (compared without regard to letter case).
platform::TMiddleware CORS(std::vector<std::string> AAllowedOrigins);

}  // namespace vorn

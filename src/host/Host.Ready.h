#pragma once
// GET ready, without a token: 200 {"ready": true} when the service can work (Host.Check: the
// settings file, the current year's accounting database, the dictionary database and the
// authentication service answer), else 503 {"ready": false}. Which check failed, and why, goes to
// the log as a warning, never to the caller.

#include "Data.Sources.h"
#include "Http.Router.h"

#include <string>

namespace vorn {

// Registers the route APath; AAuthUrl is the address the token middleware confirms tokens at.
void RegisterReadyRoute(platform::TRouter& ARouter, const std::string& APath,
                        const std::string& AAuthUrl, TDataSources& ASources);

}  // namespace vorn

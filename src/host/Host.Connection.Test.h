#pragma once
// POST /test/connection: {"server", "port", "database"} -> 204 when a connection succeeds. It
// tries the Firebird database the caller names, with the accounting databases' user and password
// from the settings, unpooled. Only servers the settings already name may be tried, so a caller
// cannot have those credentials sent to a host of his choosing.

#include "Data.Sources.h"
#include "Http.Router.h"

#include <boost/json/object.hpp>

#include <string>
#include <vector>

namespace vorn {

// The route: the JSON body (none, when the request did not declare JSON, counts as an object
// without members) goes to TryConnection; success answers 204 without a body. The connection uses
// the client library of ASources' pools, unpooled, and the servers its settings name.
void RegisterConnectionTest(platform::TRouter& ARouter, TDataSources& ASources);

// AParams: {"server", "port", "database"} (texts or numbers). Connects and disconnects, or
// raises: "Value '<member>' not found", EHttpError 403 for a server not allowed, or the database
// client's error.
void TryConnection(TDataSources& ASources, const boost::json::object& AParams);

// The servers that may be tried: "servidorVorn", "servidorFluxo" and the optional array
// "servidoresTesteConexao" of the settings.
std::vector<std::string> AllowedServers(const TSettings& ASettings);

}  // namespace vorn

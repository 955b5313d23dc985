#pragma once
// Tries to connect to a Firebird database named by the caller, with the accounting databases'
// user and password from the settings, unpooled. Only servers the settings already name may be
// tried, so a caller cannot have those credentials sent to a host of his choosing.

#include <boost/json/object.hpp>

#include <string>
#include <vector>

namespace vorn {

class TServiceTestConnection {
 public:
  // AParams: {"server", "port", "database"} (texts or numbers). Connects and disconnects, or
  // raises: "Value '<member>' not found", EHttpError 403 for a server not allowed, or the
  // database client's error.
  void Test(boost::json::object AParams);

  // The servers that may be tried: "servidorVorn", "servidorFluxo" and the optional array
  // "servidoresTesteConexao" of the settings.
  static std::vector<std::string> AllowedServers(const boost::json::object& ASettings);
};

}  // namespace vorn

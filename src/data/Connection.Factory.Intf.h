#pragma once
// A database the service connects to: its pooled definition and connection objects bound to it.

#include "Data.Sources.h"
#include "Db.Connection.h"

#include <boost/json/object.hpp>

#include <functional>

#include <memory>
#include <string>

namespace vorn {

struct TConnectionSettings {
  std::string Server;
  std::string Port;
  std::string Database;
  std::string Charset;  // never filled: the character set is fixed per definition
};

class IConnection {
 public:
  virtual ~IConnection() = default;
  // A new, unconnected connection bound to ConnectionDefName; the caller owns it.
  virtual std::unique_ptr<platform::TDbConnection> NewConnection() = 0;
  // The definition's name; the first call in the process for a name registers the definition.
  virtual std::string ConnectionDefName() = 0;
  // Server, port and database of this connection, from the settings file.
  virtual TConnectionSettings ReadSettings() = 0;
};

// What differs between the pooled definitions of the service's databases.
struct TPooledDefinitionKind {
  std::string UserKey, DefaultUser;          // settings key of the user name, and its default
  std::string PasswordKey, DefaultPassword;  // settings key of the password, and its default
  std::string CharacterSet;
  std::string Dialect;  // "" adds no dialect line
};

// The parameter lines of a pooled definition, in their fixed order.
platform::TConnectionParams PooledDefinitionLines(const TConnectionSettings& ASettings,
                                                  const std::string& AUser,
                                                  const std::string& APassword,
                                                  const TPooledDefinitionKind& AKind);

// Registers AName in the pools of ASources unless known, reading their settings file once:
// ASettingsOf takes the server, port and database from it, AKind says the rest. Returns AName.
std::string DefinePooled(
    TDataSources& ASources, const std::string& AName, const TPooledDefinitionKind& AKind,
    const std::function<TConnectionSettings(const boost::json::object&)>& ASettingsOf);

}  // namespace vorn

/*
 * Builds the connection objects for the two databases and the pooled definitions they connect by.
 * DefinePooled turns the current settings into a definition's parameter list through
 * PooledDefinitionLines and returns the name it was given. The factory methods hand ASources on to
 * the object they create, and callers see that object only through IConnection.
 */
#include "Connection.Factory.h"

#include "Connection.Factory.Fluxo.h"
#include "Connection.Factory.VORN.h"
#include "Settings.File.h"

namespace vorn {

platform::TConnectionParams PooledDefinitionLines(const TConnectionSettings& ASettings,
                                                  const std::string& AUser,
                                                  const std::string& APassword,
                                                  const TPooledDefinitionKind& AKind) {
  platform::TConnectionParams lines{
      {"DriverID", "FB"},
      {"Server", ASettings.Server},
      {"Port", ASettings.Port},
      {"Database", ASettings.Database},
      {"User_Name", AUser},
      {"Password", APassword},
      {"Pooled", "True"},
      {"POOL_MaximumItems", "1000"},
      {"POOL_CleanupTimeout", "60000"},
      {"POOL_ExpireTimeout", "60000"},
      {"Protocol", "TCPIP"},
      {"CharacterSet", AKind.CharacterSet},
  };
  // The dialect is left out altogether when AKind gives none, so no blank SQLDialect entry gets
  // into the list.
  if (!AKind.Dialect.empty()) lines.emplace_back("SQLDialect", AKind.Dialect);
  return lines;
}

std::string DefinePooled(
    TDataSources& ASources, const std::string& AName, const TPooledDefinitionKind& AKind,
    const std::function<TConnectionSettings(const boost::json::object&)>& ASettingsOf) {
  // The settings are read inside the callback, so they are taken at the moment DefineOnce runs it,
  // not before. It captures the parameters by reference and must therefore run before DefinePooled
  // returns.
  ASources.Pools.DefineOnce(AName, [&] {
    const auto settings = ASources.ReadSettings();
    platform::TConnectionDefinition def;
    def.Params = PooledDefinitionLines(
        ASettingsOf(settings), TSettings::Text(settings, AKind.UserKey, AKind.DefaultUser),
        TSettings::Text(settings, AKind.PasswordKey, AKind.DefaultPassword), AKind);
    return def;
  });
  return AName;
}

std::shared_ptr<IConnection> TConnectionFactory::VORN(TDataSources& ASources,
                                                      const std::string& AExercicio) {
  auto connection = std::make_shared<TConnectionVORN>(ASources);
  connection->Exercicio(AExercicio);
  return connection;
}

std::shared_ptr<IConnection> TConnectionFactory::Fluxo(TDataSources& ASources,
                                                       const std::string& AConnectionName) {
  return std::make_shared<TConnectionFluxo>(ASources, AConnectionName);
}

}  // namespace vorn

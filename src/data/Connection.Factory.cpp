#include "Connection.Factory.h"

#include "Connection.Factory.Fluxo.h"
#include "Connection.Factory.VORN.h"
#include "Settings.File.h"

namespace vorn {

platform::TConnectionParams PooledDefinitionLines(const TConnectionSettings& ASettings,
                                                  const std::string& AUser,
                                                  const std::string& APassword,
                                                  const TPooledDefinitionKind& AKind) {
  platform::TConnectionParams Lines{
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
  if (!AKind.Dialect.empty()) Lines.emplace_back("SQLDialect", AKind.Dialect);
  return Lines;
}

std::string DefinePooled(
    const std::string& AName, const TPooledDefinitionKind& AKind,
    const std::function<TConnectionSettings(const boost::json::object&)>& ASettingsOf) {
  platform::TDbConnectionManager::Instance().DefineOnce(AName, [&] {
    const auto Settings = TSettings::Read();
    platform::TConnectionDefinition Def;
    Def.Params = PooledDefinitionLines(
        ASettingsOf(Settings), TSettings::Text(Settings, AKind.UserKey, AKind.DefaultUser),
        TSettings::Text(Settings, AKind.PasswordKey, AKind.DefaultPassword), AKind);
    return Def;
  });
  return AName;
}

std::shared_ptr<IConnection> TConnectionFactory::VORN(const std::string& AExercicio) {
  auto Connection = std::make_shared<TConnectionVORN>();
  Connection->Exercicio(AExercicio);
  return Connection;
}

std::shared_ptr<IConnection> TConnectionFactory::Fluxo(const std::string& AConnectionName) {
  return std::make_shared<TConnectionFluxo>(AConnectionName);
}

}  // namespace vorn

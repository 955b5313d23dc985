/*
 * Registers the dictionary database's pooled definition on demand and makes connections bound to
 * it. NewConnection goes through ConnectionDefName, which passes SettingsFrom to DefinePooled as a
 * callback; ReadSettings uses the same SettingsFrom, so both take server, port and database from
 * the same keys.
 */
#include "Connection.Factory.Fluxo.h"

#include "Settings.File.h"

namespace vorn {

TConnectionFluxo::TConnectionFluxo(TDataSources& ASources, std::string AConnectionName)
    : FSources(ASources), FConnectionName(std::move(AConnectionName)) {}

std::unique_ptr<platform::TDbConnection> TConnectionFluxo::NewConnection() {
  auto connection = std::make_unique<platform::TDbConnection>(FSources.Pools);
  connection->ConnectionDefName(ConnectionDefName());
  return connection;
}

TConnectionSettings TConnectionFluxo::ReadSettings() {
  return SettingsFrom(FSources.ReadSettings());
}

TConnectionSettings TConnectionFluxo::SettingsFrom(const boost::json::object& ASettings) const {
  TConnectionSettings result;
  result.Server = TSettings::Required(ASettings, "servidorFluxo");
  result.Port = TSettings::Required(ASettings, "portaFluxo");
  result.Database = TSettings::Required(ASettings, "bancoFluxo");
  return result;
}

std::string TConnectionFluxo::ConnectionDefName() {
  // An empty name counts as blank too; any other name is used untrimmed.
  const bool blank = FConnectionName.find_first_not_of(" \t\r\n") == std::string::npos;
  const auto name = blank ? std::string("CONTROLE_FLUXO_POOLED") : FConnectionName;
  // The initializers go by position and are all strings, so a swapped pair would still compile.
  static const TPooledDefinitionKind kKind{"usuarioFluxo", "PKWGLU", "senhaFluxo",
                                           "tumbex",       "utf8",   ""};
  return DefinePooled(FSources, name, kKind, [&](const boost::json::object& ASettings) {
    return SettingsFrom(ASettings);
  });
}

}  // namespace vorn

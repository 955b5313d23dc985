#include "Connection.Factory.Fluxo.h"

#include "Settings.File.h"

namespace vorn {

TConnectionFluxo::TConnectionFluxo(std::string AConnectionName)
    : FConnectionName(std::move(AConnectionName)) {}

std::unique_ptr<platform::TDbConnection> TConnectionFluxo::NewConnection() {
  auto Connection = std::make_unique<platform::TDbConnection>();
  Connection->ConnectionDefName(ConnectionDefName());
  return Connection;
}

TConnectionSettings TConnectionFluxo::ReadSettings() {
  return SettingsFrom(TSettings::Read());
}

TConnectionSettings TConnectionFluxo::SettingsFrom(const boost::json::object& ASettings) const {
  TConnectionSettings Result;
  Result.Server = TSettings::Required(ASettings, "servidorFluxo");
  Result.Port = TSettings::Required(ASettings, "portaFluxo");
  Result.Database = TSettings::Required(ASettings, "bancoFluxo");
  return Result;
}

std::string TConnectionFluxo::ConnectionDefName() {
  const bool Blank = FConnectionName.find_first_not_of(" \t\r\n") == std::string::npos;
  const auto Name = Blank ? std::string("CONTROLE_FLUXO_POOLED") : FConnectionName;
  static const TPooledDefinitionKind KKind{"usuarioFluxo", "PKWGLU", "senhaFluxo",
                                           "tumbex",       "utf8",   ""};
  return DefinePooled(
      Name, KKind, [&](const boost::json::object& ASettings) { return SettingsFrom(ASettings); });
}

}  // namespace vorn

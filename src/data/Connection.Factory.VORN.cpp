#include "Connection.Factory.VORN.h"

#include "Settings.File.h"

namespace vorn {

TConnectionVORN& TConnectionVORN::Exercicio(std::string AExercicio) {
  FExercicio = std::move(AExercicio);
  return *this;
}

std::unique_ptr<platform::TDbConnection> TConnectionVORN::NewConnection() {
  auto Connection = std::make_unique<platform::TDbConnection>();
  Connection->ConnectionDefName(ConnectionDefName());
  return Connection;
}

std::string TConnectionVORN::DatabasePath(const std::string& AFolder, const std::string& AYear) {
  const std::string Separator = AFolder.find('/') != std::string::npos ? "/" : "\\";
  const auto Last = AFolder.find_last_not_of(" \t\r\n");
  const bool EndsWithSeparator = Last != std::string::npos && AFolder[Last] == Separator[0];
  return AFolder + (EndsWithSeparator ? "" : Separator) + "ARQ" + AYear + Separator + "VORN" +
         AYear + ".FDB";
}

TConnectionSettings TConnectionVORN::ReadSettings() {
  return SettingsFrom(TSettings::Read());
}

TConnectionSettings TConnectionVORN::SettingsFrom(const boost::json::object& ASettings) const {
  TConnectionSettings Result;
  Result.Server = TSettings::Required(ASettings, "servidorVorn");
  Result.Port = TSettings::Required(ASettings, "portaVorn");
  Result.Database = DatabasePath(TSettings::Required(ASettings, "bancoVorn"), FExercicio);
  return Result;
}

std::string TConnectionVORN::ConnectionDefName() {
  const auto Name = "VORN_Pooled_" + FExercicio;
  static const TPooledDefinitionKind KKind{kVornUserKey,         kVornDefaultUser, kVornPasswordKey,
                                           kVornDefaultPassword, "WIN1252",        "3"};
  return DefinePooled(
      Name, KKind, [&](const boost::json::object& ASettings) { return SettingsFrom(ASettings); });
}

}  // namespace vorn

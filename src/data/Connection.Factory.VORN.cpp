/*
 * Gives each fiscal year its own pooled definition and database file. The year set through
 * Exercicio goes into both the definition name and the path, so it must be set before
 * NewConnection, ConnectionDefName or ReadSettings is called.
 */
#include "Connection.Factory.VORN.h"

#include "Settings.File.h"

namespace vorn {

TConnectionVORN& TConnectionVORN::Exercicio(std::string AExercicio) {
  // Connections made earlier keep the definition of the year they were bound to.
  FExercicio = std::move(AExercicio);
  return *this;
}

std::unique_ptr<platform::TDbConnection> TConnectionVORN::NewConnection() {
  auto connection = std::make_unique<platform::TDbConnection>(FSources.Pools);
  connection->ConnectionDefName(ConnectionDefName());
  return connection;
}

std::string TConnectionVORN::DatabasePath(const std::string& AFolder, const std::string& AYear) {
  const std::string separator = AFolder.find('/') != std::string::npos ? "/" : "\\";
  const auto last = AFolder.find_last_not_of(" \t\r\n");
  // A separator is added only when the last non-blank character is not one: for 2024, "C:\dados"
  // gives "C:\dados\ARQ2024\VORN2024.FDB".
  const bool endsWithSeparator = last != std::string::npos && AFolder[last] == separator[0];
  return AFolder + (endsWithSeparator ? "" : separator) + "ARQ" + AYear + separator + "VORN" +
         AYear + ".FDB";
}

TConnectionSettings TConnectionVORN::ReadSettings() {
  return SettingsFrom(FSources.ReadSettings());
}

TConnectionSettings TConnectionVORN::SettingsFrom(const boost::json::object& ASettings) const {
  TConnectionSettings result;
  result.Server = TSettings::Required(ASettings, "servidorVorn");
  result.Port = TSettings::Required(ASettings, "portaVorn");
  result.Database = DatabasePath(TSettings::Required(ASettings, "bancoVorn"), FExercicio);
  return result;
}

std::string TConnectionVORN::ConnectionDefName() {
  const auto name = "VORN_Pooled_" + FExercicio;
  // One static value serves all years, since login keys, character set and dialect do not depend
  // on the year.
  static const TPooledDefinitionKind kKind{kVornUserKey,         kVornDefaultUser, kVornPasswordKey,
                                           kVornDefaultPassword, "WIN1252",        "3"};
  return DefinePooled(FSources, name, kKind, [&](const boost::json::object& ASettings) {
    return SettingsFrom(ASettings);
  });
}

}  // namespace vorn

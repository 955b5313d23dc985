/*
 * Turns the settings into pooled connection definitions and registers them by name, so that a
 * connection needs only the name. The Define functions hand the pools a callback that builds the
 * definition, and Pooled fills in what both databases share. A known name is not built again, so
 * settings changed later do not reach it.
 */
#include "Connection.Definition.h"

#include "Text.h"

#include <chrono>

namespace vorn {
namespace {

platform::TConnectionDefinition Pooled(const TDatabaseSettings& ADatabase,
                                       std::string ACharacterSet) {
  platform::TConnectionDefinition definition;
  definition.Params = {.Server = ADatabase.Server.Value(),
                       .Port = ADatabase.Port.Value(),
                       .Database = ADatabase.Database.Value(),
                       .User = ADatabase.User,
                       .Password = ADatabase.Password,
                       .CharacterSet = std::move(ACharacterSet),
                       .Dialect = 3};
  definition.Pool = {.Pooled = true,
                     .MaximumItems = 1000,
                     .CleanupTimeout = std::chrono::milliseconds(60000),
                     .ExpireTimeout = std::chrono::milliseconds(60000)};
  return definition;
}

}  // namespace

std::string VornDefinitionName(const std::string& AExercicio) {
  return "VORN_Pooled_" + AExercicio;
}

std::string VornDatabasePath(const std::string& AFolder, const std::string& AYear) {
  const std::string separator = AFolder.find('/') != std::string::npos ? "/" : "\\";
  // A folder that is empty or all blanks has no character to index, hence the npos test. With year
  // 2024, "/dados" and "/dados/" both give "/dados/ARQ2024/VORN2024.FDB".
  const auto last = AFolder.find_last_not_of(" \t\r\n");
  const bool endsWithSeparator = last != std::string::npos && AFolder[last] == separator[0];
  return AFolder + (endsWithSeparator ? "" : separator) + "ARQ" + AYear + separator + "VORN" +
         AYear + ".FDB";
}

platform::TConnectionDefinition VornDefinition(const TSettings& ASettings,
                                               const std::string& AExercicio) {
  auto definition = Pooled(ASettings.Vorn, "WIN1252");
  // The settings hold a folder; without this step the definitions of all years would point at the
  // same place.
  definition.Params.Database = VornDatabasePath(definition.Params.Database, AExercicio);
  return definition;
}

platform::TConnectionDefinition FluxoDefinition(const TSettings& ASettings) {
  return Pooled(ASettings.Fluxo, "utf8");
}

std::string DefineVorn(TDataSources& ASources, const std::string& AExercicio) {
  const auto name = VornDefinitionName(AExercicio);
  ASources.Pools.DefineOnce(name,
                            [&] { return VornDefinition(*ASources.ReadSettings(), AExercicio); });
  return name;
}

std::string DefineFluxo(TDataSources& ASources, const std::string& AName) {
  // A blank name and the default name spelled out become the same key, hence share one pool.
  const auto name = platform::IsBlank(AName) ? std::string(kFluxoDefinitionName) : AName;
  ASources.Pools.DefineOnce(name, [&] { return FluxoDefinition(*ASources.ReadSettings()); });
  return name;
}

std::unique_ptr<platform::TDbConnection> NewFluxoConnection(TDataSources& ASources,
                                                            const std::string& AName) {
  auto connection = std::make_unique<platform::TDbConnection>(ASources.Pools);
  // DefineFluxo runs first, so the name is registered before the connection is bound to it.
  connection->ConnectionDefName(DefineFluxo(ASources, AName));
  return connection;
}

}  // namespace vorn

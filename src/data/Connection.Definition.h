#pragma once
// The pooled connection definitions of the databases this service reads, made from the settings.

#include "Data.Sources.h"
#include "Db.Connection.h"
#include "Settings.File.h"

#include <memory>
#include <string>

namespace vorn {

// The dictionary database's definition when no other name is given.
inline constexpr const char* kFluxoDefinitionName = "CONTROLE_FLUXO_POOLED";

// "VORN_Pooled_" followed by the year as received: one definition, and one pool, per year.
std::string VornDefinitionName(const std::string& AExercicio);

// The database file of year AYear under AFolder: <folder><sep>ARQ<year><sep>VORN<year>.FDB, the
// separator being "/" when the folder has one, else "\".
std::string VornDatabasePath(const std::string& AFolder, const std::string& AYear);

// The accounting database of the year AExercicio ("WIN1252", dialect 3) and the dictionary
// database ("utf8") as the settings give them, each pooled: at most 1000 connections, looked at
// every 60 s, an idle one closed after 60 s. A missing server, port or database raises, naming
// its key.
platform::TConnectionDefinition VornDefinition(const TSettings& ASettings,
                                               const std::string& AExercicio);
platform::TConnectionDefinition FluxoDefinition(const TSettings& ASettings);

// Registers the definition in the pools of ASources unless its name is known there, reading the
// settings only then; returns the name. Checking and registering is one step per name.
std::string DefineVorn(TDataSources& ASources, const std::string& AExercicio);
// A blank AName means kFluxoDefinitionName.
std::string DefineFluxo(TDataSources& ASources, const std::string& AName = "");

// A new, unconnected connection of ASources' pools bound to DefineFluxo(ASources, AName).
std::unique_ptr<platform::TDbConnection> NewFluxoConnection(TDataSources& ASources,
                                                            const std::string& AName = "");

}  // namespace vorn

#pragma once
// What the list plans of a request ask of the databases: the data dictionary (commands and
// descriptions) and the catalogue (column types), each answer remembered for the request.

#include "Data.Dictionary.Intf.h"
#include "Data.Sources.h"
#include "Db.Connection.h"
#include "List.Plan.h"

#include <functional>
#include <string>

namespace vorn {

// The catalogue's type of the columns named AColumn (in any table) of AConnection's database:
// text when they differ in type or the type has no counterpart here. No such column fails.
platform::TFieldType CatalogueFieldType(platform::TDbConnection& AConnection,
                                        const std::string& AColumn);

// Lookups asking the dictionary AMakeDictionary makes on first need and ACatalogueType (either may
// be empty: nothing to ask), each question once: a list may name one command or column in thousands
// of entries, and the plans of one request ask alike.
TPlanLookups RememberingLookups(
    std::function<IDataDictionaryPtr()> AMakeDictionary,
    std::function<platform::TFieldType(const std::string&)> ACatalogueType);

// The lookups of a request: the dictionary database of ASources, the catalogue of AConnection.
TPlanLookups RequestLookups(TDataSources& ASources, platform::TDbConnection& AConnection);

}  // namespace vorn

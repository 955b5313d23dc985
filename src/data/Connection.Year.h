#pragma once
// The step every resource request starts with: connecting to the accounting database of the
// fiscal year its "exercicio" names.

#include "Data.Sources.h"
#include "Db.Connection.h"

#include <map>
#include <string>

namespace vorn {

// Connects AConnection to the pooled definition in ASources of the year named by "exercicio" (names
// matched exactly). A request without it, a year that is not four digits, or a year without a
// database fails with a message for the user; other failures pass unchanged.
void ConnectToYear(TDataSources& ASources, platform::TDbConnection& AConnection,
                   const std::map<std::string, std::string>& AQueryParams);

}  // namespace vorn

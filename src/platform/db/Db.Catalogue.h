#pragma once
// What the database's catalogue tells about a table.

#include <string>
#include <vector>

namespace vorn::platform {

class TDbConnection;

// The columns of ATable (named without regard to case) whose values the database generates
// (identity columns), as the catalogue names them; none when the table has none or is unknown.
std::vector<std::string> IdentityColumns(TDbConnection& AConnection, const std::string& ATable);

}  // namespace vorn::platform

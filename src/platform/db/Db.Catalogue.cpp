/*
 * Asks Firebird's system tables for a table's identity columns. The table name is upper-cased
 * because the catalogue stores unquoted names that way, and the column names are trimmed because
 * it may pad them with blanks.
 */
#include "Db.Catalogue.h"

#include "Db.Cursor.h"
#include "Text.h"

#include <variant>

namespace vorn::platform {

std::vector<std::string> IdentityColumns(TDbConnection& AConnection, const std::string& ATable) {
  const TCursorSpec spec{"IdentityColumns",
                         {"select trim(RDB$FIELD_NAME) as NAME from RDB$RELATION_FIELDS\n"
                          "where RDB$RELATION_NAME = :TABLE_NAME and RDB$IDENTITY_TYPE is not null",
                          {{"TABLE_NAME", Upper(ATable), TFieldType::ftString}}},
                         {},
                         {}};
  std::vector<std::string> columns;
  for (TCursor cursor(AConnection, spec); !cursor.Eof(); cursor.Next())
    columns.push_back(std::get<std::string>(cursor.Value(0)));
  return columns;
}

}  // namespace vorn::platform

#pragma once
// Helpers on statements and queries.

#include "Db.Query.h"

#include <string>

namespace vorn {

class TDataSetUtils {
 public:
  // " where " when the statement's top level (sub-selects left out) is a single select without
  // WHERE, otherwise " and ": the word that must precede one more condition.
  static std::string WhereAnd(const std::string& ASQL);
  // A condition, with its leading " where "/" and ", that matches no row of the query's key
  // fields (or "1 <> 1" when it has none).
  static std::string GetEmptySQL(const platform::TQuery& AQuery);
  // Text form of a field value: text as it is, integers written out, "" for null and the rest.
  static std::string AsString(const platform::TValue& AValue);
};

}  // namespace vorn

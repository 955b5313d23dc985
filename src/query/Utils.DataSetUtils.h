#pragma once
// Helpers on statements and queries.

#include "Db.Query.h"

#include <string>

namespace vorn {

class TDataSetUtils {
 public:
  // A condition that matches no row of the query's key fields (or "1 <> 1" when it has none),
  // led by " where ", or by " and " when the query's slots say its conditions continue.
  static std::string GetEmptySQL(const platform::TQuery& AQuery);
  // Text form of a field value: text as it is, integers written out, "" for null and the rest.
  static std::string AsString(const platform::TValue& AValue);
};

}  // namespace vorn

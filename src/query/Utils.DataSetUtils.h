#pragma once
// Helpers on field values.

#include "Db.Types.h"

#include <string>

namespace vorn {

class TDataSetUtils {
 public:
  // Text form of a field value: text as it is, integers written out, "" for null and the rest.
  static std::string AsString(const platform::TValue& AValue);
};

}  // namespace vorn

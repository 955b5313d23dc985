#pragma once
// Filter values arrive as text; this converts one to the value bound for a column's type.

#include "Db.Types.h"

#include <string>

namespace vorn {

struct TTypedValue {
  platform::TValue Value;
  platform::TFieldType DataType = platform::TFieldType::ftString;
};

class TFilterValue {
 public:
  // Small, 32-bit and 64-bit integers, floats ("." or "," as the decimal separator), dates and
  // date-times are converted; every other type is bound as the text itself. A text that the type
  // cannot read fails with an EQueryParamsError.
  static TTypedValue Convert(platform::TFieldType AType, const std::string& AText);

  // Dates are read in the shape the text shows: "dd.mm.yyyy" when its first "." is its third
  // character, else "yyyy-mm-dd" when its first "-" is its fifth, else "dd/mm/yyyy".
  static platform::TDate ReadDate(const std::string& AText);
  // A date of that shape, optionally followed by one blank and "hh:mm" or "hh:mm:ss"; or a time
  // alone (on the zero date 1899-12-30).
  static platform::TDateTime ReadDateTime(const std::string& AText);
};

}  // namespace vorn

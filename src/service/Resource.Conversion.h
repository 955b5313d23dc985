#pragma once
// Path values of a caller read as the whole numbers the resources bind. Text that is no whole
// number fails with the runtime's conversion error, before any database work.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vorn {

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// AText as a 64-bit whole number: an optional sign and decimal digits, nothing around them.
std::int64_t StrToInt64(const std::string& AText);

// Refuses a number that is not whole ("1.5", "2e1"): the database would round it to another key
// when it converts the text. Any other text is left for the database to convert or refuse.
void RefuseFraction(const std::string& AText, const char* ATypeName);

}  // namespace vorn

/*
 * Checks how TFilterValue::Convert reads the text of a filter as a value of the column's type. The
 * first test pins both the value and the type it is bound as; the second pins the texts that must
 * raise EQueryParamsError, with a message that quotes them.
 */
#include "Request.Params.Error.h"
#include "Request.Params.Values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vorn::test {
namespace {

using platform::TDate;
using platform::TDateTime;
using platform::TFieldType;
using platform::TTime;
using platform::TValue;

// BoundAs is separate from Type because the two can differ: ftTimeStamp and ftTime are bound as
// ftDateTime, and ftCurrency, ftFMTBcd and ftWideMemo as ftString.
struct TConversionCase {
  TFieldType Type;
  std::string Text;
  TValue Value;
  TFieldType BoundAs;
};

// A part the text lacks is filled with a default: a date alone gets the time 00:00, and a time
// alone gets an empty TDate. Either a point or a comma may mark the decimals, so "10.5" and "10,5"
// give the same number. Smallint text still yields a 32-bit value.
TEST(TFilterValue, ConvertsTextToTheColumnsType) {
  const TDate march5{2024, 3, 5};
  const TConversionCase cases[] = {
      {TFieldType::ftInteger, "2024", std::int32_t{2024}, TFieldType::ftInteger},
      {TFieldType::ftInteger, "-7", std::int32_t{-7}, TFieldType::ftInteger},
      {TFieldType::ftInteger, "+7", std::int32_t{7}, TFieldType::ftInteger},
      {TFieldType::ftSmallint, "12", std::int32_t{12}, TFieldType::ftSmallint},
      {TFieldType::ftLargeint, "9000000000", std::int64_t{9000000000}, TFieldType::ftLargeint},
      {TFieldType::ftFloat, "10.5", 10.5, TFieldType::ftFloat},
      {TFieldType::ftFloat, "10,5", 10.5, TFieldType::ftFloat},
      {TFieldType::ftFloat, "-3", -3.0, TFieldType::ftFloat},
      {TFieldType::ftDate, "2024-03-05", march5, TFieldType::ftDate},
      {TFieldType::ftDate, "05.03.2024", march5, TFieldType::ftDate},
      {TFieldType::ftDate, "05/03/2024", march5, TFieldType::ftDate},
      {TFieldType::ftDate, "5/3/2024", march5, TFieldType::ftDate},
      {TFieldType::ftDate, "29/02/2024", TDate{2024, 2, 29}, TFieldType::ftDate},
      {TFieldType::ftDateTime, "01/01/2024", TDateTime{{2024, 1, 1}, {}}, TFieldType::ftDateTime},
      {TFieldType::ftDateTime, "2024-03-05 10:20:30", TDateTime{march5, {10, 20, 30, 0}},
       TFieldType::ftDateTime},
      {TFieldType::ftTimeStamp, "05.03.2024 23:59", TDateTime{march5, {23, 59, 0, 0}},
       TFieldType::ftDateTime},
      {TFieldType::ftTime, "10:20", TDateTime{TDate{}, TTime{10, 20, 0, 0}},
       TFieldType::ftDateTime},
      // Every other type is bound as the text, untouched.
      {TFieldType::ftString, " 12 ", std::string(" 12 "), TFieldType::ftString},
      {TFieldType::ftCurrency, "10.5", std::string("10.5"), TFieldType::ftString},
      {TFieldType::ftFMTBcd, "abc", std::string("abc"), TFieldType::ftString},
      {TFieldType::ftWideMemo, "x", std::string("x"), TFieldType::ftString},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text + " as " + std::string(platform::FieldTypeName(c.Type)));
    const TTypedValue typed = TFilterValue::Convert(c.Type, c.Text);
    EXPECT_EQ(typed.Value, c.Value);
    EXPECT_EQ(typed.DataType, c.BoundAs);
  }
}

// The cases sit just past what is accepted. 2147483648 is one more than a 32-bit integer holds;
// "+7" is read but "+-5" is not; 29/02 exists in 2024 but not in 2023; and a time after the date
// suits ftDateTime but not ftDate. Blanks are not trimmed, so " 5" fails.
TEST(TFilterValue, TextTheTypeCannotReadFailsTheRequest) {
  const std::pair<TFieldType, std::string> cases[] = {
      {TFieldType::ftInteger, "abc"},
      {TFieldType::ftInteger, ""},
      {TFieldType::ftInteger, " 5"},
      {TFieldType::ftInteger, "5.0"},
      {TFieldType::ftInteger, "2147483648"},
      {TFieldType::ftInteger, "+-5"},
      {TFieldType::ftSmallint, "1e3"},
      {TFieldType::ftLargeint, "99999999999999999999"},
      {TFieldType::ftFloat, "1.000,5"},
      {TFieldType::ftFloat, "inf"},
      {TFieldType::ftFloat, "nan"},
      {TFieldType::ftFloat, ""},
      {TFieldType::ftDate, "2024/03/05"},  // read as dd/mm/yyyy
      {TFieldType::ftDate, "31/02/2024"},
      {TFieldType::ftDate, "29/02/2023"},
      {TFieldType::ftDate, "05/03/2024 10:00"},
      {TFieldType::ftDate, "05-03-2024"},
      {TFieldType::ftDate, ""},
      {TFieldType::ftDateTime, "05/03/2024 24:00"},
      {TFieldType::ftDateTime, "05/03/2024T10:00"},
      {TFieldType::ftDateTime, "1' or '1'='1"},
  };
  for (const auto& [type, text] : cases) {
    SCOPED_TRACE(text + " as " + std::string(platform::FieldTypeName(type)));
    // ADD_FAILURE records the failure and lets the loop go on to the next case. An exception of
    // another type is not caught here and ends the test.
    try {
      TFilterValue::Convert(type, text);
      ADD_FAILURE() << "converted";
    } catch (const EQueryParamsError& e) {
      // The quotes are part of the search, so even the empty text must be shown, as '' in the
      // message.
      EXPECT_NE(std::string(e.what()).find("'" + text + "' is not a valid"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace vorn::test

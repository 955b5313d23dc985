// Path values read as whole numbers: what passes, what is refused with the conversion error, and
// what is left for the database to convert.

#include "Resource.Conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vorn::test {
namespace {

TEST(ResourcesConversion, StrToInt64ReadsSignedDecimalDigitsAndNothingElse) {
  const struct {
    std::string Text;
    std::optional<std::int64_t> Value;  // none: the conversion error
  } cases[] = {
      {"1", 1},
      {"+7", 7},
      {"-1", -1},
      {"5000000000", 5000000000},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"abc", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.Value) {
      EXPECT_EQ(StrToInt64(c.Text), *c.Value) << c.Text;
    } else {
      try {
        StrToInt64(c.Text);
        ADD_FAILURE() << "'" << c.Text << "' was read";
      } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'" + c.Text + "' is not a valid integer value for Int64 type");
      }
    }
  }
}

TEST(ResourcesConversion, RefuseFractionStopsOnlyNumbersThatAreNotWhole) {
  for (const std::string refused : {"1.5", "1.0", " 2.5 ", "+1.4", "-0.5", "1e0", "2E1"})
    EXPECT_THROW(RefuseFraction(refused, "Integer"), EConvertError) << refused;
  // Whole numbers, and text that is no number at all, go on to the database.
  for (const std::string passed : {"1", "+1", "-3", " 12 ", "abc", "1,5", "", "1 or 1=1"})
    EXPECT_NO_THROW(RefuseFraction(passed, "Integer")) << passed;
}

}  // namespace
}  // namespace vorn::test

/*
 * Checks two text helpers against tables of input and expected output: ExtractNumber, which drops
 * everything but the digits 0 to 9, and the CPF mask, which groups characters by 3, 3, 3 and 2.
 */
#include "Utils.Mascaras.h"
#include "Utils.StringUtils.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

struct TTextCase {
  const char* Input;
  const char* Expected;
};

TEST(TStringUtils, ExtractNumberKeepsDigitsOnly) {
  const TTextCase cases[] = {
      {"123.456.789-01", "12345678901"},
      {"", ""},
      {"abc", ""},
      {" 1a2\t3 ", "123"},
      {"١٢٣", ""},  // digits of other scripts are not 0 to 9
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    EXPECT_EQ(TStringUtils::ExtractNumber(c.Input), c.Expected);
  }
}

// Separators appear even when their groups are empty, so "123" gives "123..-". Characters after
// the eleventh are dropped, and a partly masked "123456789-01" is returned as it came.
TEST(TMascaras, CPFMasksElevenDigitsAndLeavesMaskedTextAlone) {
  const TTextCase cases[] = {
      {"12345678901", "123.456.789-01"},
      {"123.456.789-01", "123.456.789-01"},
      {"123456789-01", "123456789-01"},
      {"123", "123..-"},
      {"", "..-"},
      {"1234567890123", "123.456.789-01"},
      // Pieces are characters, never parts of one.
      {"12\u00e9", "12\u00e9..-"},
      {"\u4e2d\u4e2d\u4e2d\u4e2d\u4e2d\u4e2d\u4e2d\u4e2d\u4e2d\u4e2d\u4e2d\u4e2d",
       "\u4e2d\u4e2d\u4e2d.\u4e2d\u4e2d\u4e2d.\u4e2d\u4e2d\u4e2d-\u4e2d\u4e2d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    EXPECT_EQ(TMascaras::CPF(c.Input), c.Expected);
  }
}

}  // namespace
}  // namespace vorn::test

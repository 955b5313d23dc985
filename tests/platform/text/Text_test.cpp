/*
 * Checks the text helpers on whole numbers, separators and control characters. The first two tests
 * walk tables and stream the input text into a failure, so that a broken case names itself.
 */
#include "Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

using namespace vorn::platform;

// The two parsers part ways in this table only on "+7", which the plain one refuses. 2147483647 is
// the largest std::int32_t, so one more gives no number instead of wrapping.
TEST(WholeNumbers, TheWholeTextIsOneNumberOrNone) {
  struct TCase {
    const char* Text;
    std::optional<std::int32_t> Plain;   // ParseWholeNumber
    std::optional<std::int32_t> Signed;  // ParseSignedWholeNumber
  } cases[] = {
      {"42", 42, 42},
      {"-7", -7, -7},
      {"+7", std::nullopt, 7},
      {"007", 7, 7},
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"+-5", std::nullopt, std::nullopt},
      {"++5", std::nullopt, std::nullopt},
      {" 5", std::nullopt, std::nullopt},
      {"5 ", std::nullopt, std::nullopt},
      {"1.5", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"2147483647", 2147483647, 2147483647},
      {"2147483648", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseWholeNumber<std::int32_t>(c.Text), c.Plain) << c.Text;
    EXPECT_EQ(ParseSignedWholeNumber<std::int32_t>(c.Text), c.Signed) << c.Text;
  }
}

// A text with n separators has n + 1 parts: ",," has three, all empty. Keeping the empty parts is
// what lets Join give back the same text.
TEST(SplitAndJoin, EverySeparatorCountsAndJoinRestoresTheText) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Parts;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}}, {"a,", {"a", ""}}, {",a", {"", "a"}}, {"", {""}},
      {",,", {"", "", ""}},
  };
  for (const auto& c : cases) {
    const auto views = Split(c.Text, ',');
    const std::vector<std::string> parts(views.begin(), views.end());
    EXPECT_EQ(parts, c.Parts) << c.Text;
    EXPECT_EQ(Join(parts, ","), c.Text) << c.Text;
  }
}

TEST(ControlCharacters, BytesOfProtocolTextAndCodePointsOfShownText) {
  EXPECT_TRUE(HasAsciiControl("bearer a\r\nHost: x"));
  // The length is passed because the literal holds a NUL as its ninth byte; without it the string
  // would end there.
  EXPECT_TRUE(HasAsciiControl(std::string("bearer a\0b", 10)));
  EXPECT_TRUE(HasAsciiControl("bearer a\x7f"));
  // U+0085 (NEL, a C1 control) in UTF-8 is C2 85: no byte of it is an ASCII control.
  EXPECT_FALSE(HasAsciiControl("bearer a\xc2\x85"));
  EXPECT_FALSE(HasAsciiControl("bearer ação"));
  EXPECT_TRUE(IsControlCharacter(0x85));
  EXPECT_TRUE(IsControlCharacter(0x7F));
  EXPECT_FALSE(IsControlCharacter(0xA0));
}

}  // namespace
}  // namespace vorn::test

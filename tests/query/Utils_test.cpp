#include "Db.Query.h"
#include "Utils.DataSetUtils.h"
#include "Utils.Mascaras.h"
#include "Utils.StringUtils.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

struct TTextCase {
  const char* Input;
  const char* Expected;
};

TEST(TDataSetUtils, GetEmptySQLMatchesNoKey) {
  using platform::TFieldType;
  platform::TQuery keyed;
  keyed.SQL({"select PKEMP, NOME from DESPES"});
  keyed.AddField(
      {.Name = "PKEMP", .DataType = TFieldType::ftInteger, .Origin = "PKEMP", .InKey = true});
  keyed.AddField({.Name = "NOME", .DataType = TFieldType::ftString, .Origin = "NOME"});
  EXPECT_EQ(TDataSetUtils::GetEmptySQL(keyed), " where  PKEMP is null");

  platform::TQuery twoKeys;
  twoKeys.SQL({"select A, B from T where A > 0"}).Slots({.ConditionsFollowWithAnd = true});
  twoKeys.AddField({.Name = "A", .DataType = TFieldType::ftInteger, .Origin = "A", .InKey = true});
  twoKeys.AddField({.Name = "X", .DataType = TFieldType::ftInteger, .Origin = " ", .InKey = true});
  twoKeys.AddField({.Name = "B", .DataType = TFieldType::ftInteger, .Origin = "B", .InKey = true});
  EXPECT_EQ(TDataSetUtils::GetEmptySQL(twoKeys), " and  A is null and B is null");

  platform::TQuery noKey;
  noKey.SQL({"select A from T"});
  EXPECT_EQ(TDataSetUtils::GetEmptySQL(noKey), " where  1 <> 1");
}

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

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

TEST(TDataSetUtils, WhereAndLooksOnlyAtTheTopLevel) {
  const TTextCase cases[] = {
      {"select a from t", " where "},
      {"select a, (select max(b) from u where u.k = t.k) as m from t", " where "},
      {"select a from t where a > 0", " and "},
      {"select a from t union select a from u", " and "},
      // Only WHERE sits in a sub-select written with a blank after its bracket.
      {"select a, ( select b from u where u.k = t.k ) as m from t", " where "},
      // A sub-select inside coalesce: two opening brackets in a row.
      {"select coalesce((select max(d) from u where u.k = t.k), t.d) as d from t", " where "},
      {"select a from t\nWHERE a > 0", " and "},
      {"SELECT A FROM T", " where "},
      // Brackets that are not sub-selects stay at the top level.
      {"select (a + b) as s from t where (a > 0)", " and "},
      // A sub-select in the WHERE clause leaves the top-level WHERE in place.
      {"select a from t where a in (select k from u)", " and "},
      {"select a from t where exists ( select 1 from u where u.k = t.k )", " and "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    EXPECT_EQ(TDataSetUtils::WhereAnd(c.Input), c.Expected);
  }
}

TEST(TDataSetUtils, WhereAndOfTheContractAndCommitmentStatements) {
  // Sub-selects spread over lines, as the designed statements write them.
  EXPECT_EQ(TDataSetUtils::WhereAnd("select C.CODIGO, coalesce((select max(CA.D)\n"
                                    "      from CA\n      where CA.C = C.CODIGO), C.V) as V\n"
                                    "from CONTRATOS C\ninner join DESFOR F on F.CODIF = C.CODIF"),
            " where ");
  EXPECT_EQ(TDataSetUtils::WhereAnd("select E.PKEMP,\n  coalesce((select sum(DP.VADEM)\n"
                                    "    from DESPES DP\n    where DP.PKEMPA = E.PKEMP), 0) as V\n"
                                    "from DESPES E\nwhere E.VADEM > 0"),
            " and ");
}

TEST(TDataSetUtils, GetEmptySQLMatchesNoKey) {
  using platform::TFieldType;
  platform::TQuery keyed;
  keyed.SQL({"select PKEMP, NOME from DESPES"});
  keyed.AddField(
      {.Name = "PKEMP", .DataType = TFieldType::ftInteger, .Origin = "PKEMP", .InKey = true});
  keyed.AddField({.Name = "NOME", .DataType = TFieldType::ftString, .Origin = "NOME"});
  EXPECT_EQ(TDataSetUtils::GetEmptySQL(keyed), " where  PKEMP is null");

  platform::TQuery twoKeys;
  twoKeys.SQL({"select A, B from T where A > 0"});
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    EXPECT_EQ(TMascaras::CPF(c.Input), c.Expected);
  }
}

}  // namespace
}  // namespace vorn::test

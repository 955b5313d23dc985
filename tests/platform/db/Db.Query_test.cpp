#include "Db.Query.h"
#include "Db.SqlText.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn::test {
namespace {

using namespace vorn::platform;

std::vector<std::string> ParamNames(TQuery& AQuery) {
  std::vector<std::string> names;
  for (const auto& param : AQuery.Params()) names.push_back(param.Name);
  return names;
}

TFieldDef Def(std::string AName, TFieldType AType = TFieldType::ftString, bool AInKey = false) {
  TFieldDef result;
  result.Name = std::move(AName);
  result.DataType = AType;
  result.InKey = AInKey;
  return result;
}

struct TParamCase {
  std::string Text;
  std::vector<std::string> Expected;
};

TEST(QueryParams, OnlyMarkersInCodeCountAndRepeatsAreOneParameter) {
  const std::vector<TParamCase> cases{
      {"select * from T where A = :Alpha and B = :beta", {"Alpha", "beta"}},
      {"where A = :x or B = :X or C = :x", {"x"}},
      {"where A = ':no' and B = :yes", {"yes"}},
      {"where A = 'it''s :no' || :yes", {"yes"}},
      {"select \"odd:no\" from T where C = :yes", {"yes"}},
      {"select 1 -- :no here\nfrom T where A = :yes", {"yes"}},
      {"select /* :no\n :nope */ A from T where B = :yes", {"yes"}},
      {"where T = '12:30:00' and A != :p_1 and B = :$no", {"p_1"}},
      {"where A = :1 and B =:c$2", {"c$2"}},
      {"where A = 'unterminated :no", {}},
      {"select 1 /* unterminated :no", {}},
  };
  for (const auto& c : cases) {
    TQuery query;
    query.SQL({c.Text});
    EXPECT_EQ(ParamNames(query), c.Expected) << c.Text;
  }
}

TEST(QueryParams, ValuesSurviveTextChangesWhileTheParameterRemains) {
  TQuery query;
  query.SQL({"select * from T", "where A = :A"});
  query.SetParam("a", std::int32_t{7}, TFieldType::ftInteger);
  query.AddLine("and B = :B");
  ASSERT_EQ(ParamNames(query), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(query.ParamByName("A").Value, TValue{std::int32_t{7}});
  EXPECT_TRUE(query.ParamByName("A").Assigned);
  EXPECT_FALSE(query.ParamByName("B").Assigned);
  EXPECT_TRUE(IsNull(query.ParamByName("B").Value));

  // A parameter that leaves the text loses its value; coming back, it starts unassigned.
  query.SQL({"select * from T", "where B = :B"});
  EXPECT_EQ(query.FindParam("A"), nullptr);
  query.SQL({"select * from T", "where A = :A"});
  EXPECT_FALSE(query.ParamByName("A").Assigned);
}

// Queries made from the same lines share what was read from them, and nothing that changes.
TEST(QueryText, QueriesOfTheSameLinesKeepTheirOwnLinesMacrosAndParameters) {
  const std::vector<std::string> lines{"select * from T !where", "where A = :A"};
  TQuery first, second, joined;
  first.SQL(lines);
  second.SQL(lines);
  joined.SQL({lines[0] + "\n" + lines[1]});  // the same text in one line
  EXPECT_EQ(joined.Text(), first.Text());
  EXPECT_EQ(joined.Lines().size(), 1u);
  EXPECT_EQ(first.Lines(), lines);

  first.SetMacro("where", "where B = :B");
  first.SetParam("A", std::int32_t{1}, TFieldType::ftInteger);
  second.AddLine("and C = :C");
  EXPECT_EQ(ParamNames(first), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(ParamNames(second), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(second.MacroByName("where").Value, "");
  EXPECT_FALSE(second.ParamByName("A").Assigned);
  EXPECT_EQ(first.Lines(), lines);
  EXPECT_EQ(second.Lines().size(), 3u);
}

TEST(QueryParams, UnknownNamesAreErrorsNamingThem) {
  TQuery query;
  query.SQL({"select * from T where A = :A"});
  try {
    query.ParamByName("Nope");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Parameter 'Nope' not found");
  }
  EXPECT_THROW(query.SetParam("Nope", {}, TFieldType::ftString), std::exception);
  EXPECT_THROW(query.MacroByName("filters"), std::exception);
}

TEST(QueryMacros, MacrosAreSubstitutedRawAndTheirParametersDerivedFromTheResult) {
  TQuery query;
  query.SQL(
      {"select * from T E", "where 1 = 1 !FILTERS", "and A <> '!literal' -- !comment", "!sort"});
  ASSERT_EQ(query.Macros().size(), 2u);
  EXPECT_TRUE(query.HasMacro("filters"));
  EXPECT_TRUE(query.HasMacro("SORT"));
  EXPECT_FALSE(query.HasMacro("literal"));
  EXPECT_EQ(query.Expanded(), "select * from T E\nwhere 1 = 1 \nand A <> '!literal' -- !comment\n");
  // "!=" is the not-equal operator, never a macro.
  query.SQL({"select * from T where A != 1 and B !=2"});
  EXPECT_TRUE(query.Macros().empty());
}

TEST(QueryMacros, ParametersFollowMacroValuesAndKeepTheirValues) {
  TQuery query;
  query.SQL({"select * from T where K = :K !filters"});
  query.SetParam("K", std::int32_t{1}, TFieldType::ftInteger);
  query.SetMacro("filters", "and E.A = :P_0");
  query.SetParam("P_0", std::string("x"), TFieldType::ftString);
  // Set through the reference too: the parameters follow the next time they are read.
  query.MacroByName("FILTERS").Value += " and E.B != :P_1";
  EXPECT_EQ(ParamNames(query), (std::vector<std::string>{"K", "P_0", "P_1"}));
  EXPECT_EQ(query.ParamByName("P_0").Value, TValue{std::string("x")});
  EXPECT_EQ(query.Expanded(), "select * from T where K = :K and E.A = :P_0 and E.B != :P_1");

  // The macro value survives a text change that keeps the macro.
  query.AddLine("order by 1");
  EXPECT_EQ(query.MacroByName("filters").Value, "and E.A = :P_0 and E.B != :P_1");
}

TEST(QueryFetchWindow, TheWindowBecomesAFirebirdRowsClause) {
  struct TCase {
    int RecsMax, RecsSkip;
    std::string Clause;
  };
  const std::vector<TCase> cases{
      {-1, 0, ""},
      {50, 0, "ROWS 50"},
      {0, 0, "ROWS 0"},
      {10, 20, "ROWS 21 TO 30"},
      {1, 1, "ROWS 2 TO 2"},
      {-1, 5, "ROWS 6 TO 9223372036854775807"},
      {2147483647, 2147483647, "ROWS 2147483648 TO 4294967294"},
  };
  for (const auto& c : cases) {
    TQuery query;
    query.SQL({"select * from T", "-- trailing comment"});
    query.FetchOptions().RecsMax = c.RecsMax;
    query.FetchOptions().RecsSkip = c.RecsSkip;
    const std::string expected =
        "select * from T\n-- trailing comment" + (c.Clause.empty() ? "" : "\n" + c.Clause);
    EXPECT_EQ(query.StatementText(), expected) << c.RecsMax << "," << c.RecsSkip;
  }
}

TEST(QueryFields, DeclaredFieldsAreFoundWithoutRegardToCaseAndNamesAreUnique) {
  TQuery query;
  query.AddField(Def("PKEMP", TFieldType::ftInteger, true))
      .AddField(Def("VADEM", TFieldType::ftFloat));
  ASSERT_NE(query.FindFieldDef("pkemp"), nullptr);
  EXPECT_TRUE(query.FindFieldDef("pkemp")->InKey);
  EXPECT_EQ(query.FindFieldDef("nope"), nullptr);
  EXPECT_THROW(query.AddField(Def("Vadem")), std::invalid_argument);
  EXPECT_EQ(query.FieldCount(), 0);  // result fields exist only once open
  EXPECT_THROW(query.FieldValue("PKEMP"), std::exception);
}

TEST(QueryMasterDetail, LinksAreDroppedWhenEitherSideGoes) {
  auto master = std::make_unique<TQuery>("qryEmpenho");
  {
    TQuery detail("qryLiquidacoes");
    detail.MasterSource(master.get(), "PKEMP", "PKEMP");
    TQuery other("qryPagamentos");
    other.MasterSource(master.get(), "PKEMP", "PKEMP");
    EXPECT_EQ(master->Details(), (std::vector<TQuery*>{&detail, &other}));
    EXPECT_EQ(detail.Master(), master.get());
  }
  EXPECT_TRUE(master->Details().empty());

  TQuery detail("qryParcelas");
  detail.MasterSource(master.get(), "A; B", "P1;P2");
  master.reset();
  EXPECT_EQ(detail.Master(), nullptr);
  EXPECT_THROW(detail.MasterSource(&detail, "A", "A"), std::invalid_argument);
  TQuery other;
  EXPECT_THROW(detail.MasterSource(&other, "A;B", "A"), std::invalid_argument);
}

TEST(QueryUpdateTable, TheDefaultIsTheFirstTableAfterATopLevelFrom) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"select A from DESFOR_AUT_APP where 1 = 0", "DESFOR_AUT_APP"},
      {"select (select max(X) from OTHER) as M, A\nFROM desfor D", "DESFOR"},
      {"select 'from NOPE' as S -- from NOPE2\n from REAL1", "REAL1"},
      {"select A.FROMAGE from T", "T"},
      {"select 1", ""},
  };
  for (const auto& [text, table] : cases) EXPECT_EQ(FirstTableAfterFrom(text), table) << text;
}

}  // namespace
}  // namespace vorn::test

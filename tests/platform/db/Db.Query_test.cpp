#include "Db.Query.h"
#include "Db.SqlText.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn::test {
namespace {

using namespace vorn::platform;

std::vector<std::string> ParamNames(TQuery& AQuery) {
  std::vector<std::string> Names;
  for (const auto& Param : AQuery.Params()) Names.push_back(Param.Name);
  return Names;
}

TFieldDef Def(std::string AName, TFieldType AType = TFieldType::ftString, bool AInKey = false) {
  TFieldDef Result;
  Result.Name = std::move(AName);
  Result.DataType = AType;
  Result.InKey = AInKey;
  return Result;
}

struct TParamCase {
  std::string Text;
  std::vector<std::string> Expected;
};

TEST(QueryParams, OnlyMarkersInCodeCountAndRepeatsAreOneParameter) {
  const std::vector<TParamCase> Cases{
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
  for (const auto& Case : Cases) {
    TQuery Query;
    Query.SQL({Case.Text});
    EXPECT_EQ(ParamNames(Query), Case.Expected) << Case.Text;
  }
}

TEST(QueryParams, ValuesSurviveTextChangesWhileTheParameterRemains) {
  TQuery Query;
  Query.SQL({"select * from T", "where A = :A"});
  Query.SetParam("a", std::int32_t{7}, TFieldType::ftInteger);
  Query.AddLine("and B = :B");
  ASSERT_EQ(ParamNames(Query), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Query.ParamByName("A").Value, TValue{std::int32_t{7}});
  EXPECT_TRUE(Query.ParamByName("A").Assigned);
  EXPECT_FALSE(Query.ParamByName("B").Assigned);
  EXPECT_TRUE(IsNull(Query.ParamByName("B").Value));

  // A parameter that leaves the text loses its value; coming back, it starts unassigned.
  Query.SQL({"select * from T", "where B = :B"});
  EXPECT_EQ(Query.FindParam("A"), nullptr);
  Query.SQL({"select * from T", "where A = :A"});
  EXPECT_FALSE(Query.ParamByName("A").Assigned);
}

TEST(QueryParams, UnknownNamesAreErrorsNamingThem) {
  TQuery Query;
  Query.SQL({"select * from T where A = :A"});
  try {
    Query.ParamByName("Nope");
    FAIL();
  } catch (const std::exception& E) {
    EXPECT_STREQ(E.what(), "Parameter 'Nope' not found");
  }
  EXPECT_THROW(Query.SetParam("Nope", {}, TFieldType::ftString), std::exception);
  EXPECT_THROW(Query.MacroByName("filters"), std::exception);
}

TEST(QueryMacros, MacrosAreSubstitutedRawAndTheirParametersDerivedFromTheResult) {
  TQuery Query;
  Query.SQL(
      {"select * from T E", "where 1 = 1 !FILTERS", "and A <> '!literal' -- !comment", "!sort"});
  ASSERT_EQ(Query.Macros().size(), 2u);
  EXPECT_TRUE(Query.HasMacro("filters"));
  EXPECT_TRUE(Query.HasMacro("SORT"));
  EXPECT_FALSE(Query.HasMacro("literal"));
  EXPECT_EQ(Query.Expanded(), "select * from T E\nwhere 1 = 1 \nand A <> '!literal' -- !comment\n");
  // "!=" is the not-equal operator, never a macro.
  Query.SQL({"select * from T where A != 1 and B !=2"});
  EXPECT_TRUE(Query.Macros().empty());
}

TEST(QueryMacros, ParametersFollowMacroValuesAndKeepTheirValues) {
  TQuery Query;
  Query.SQL({"select * from T where K = :K !filters"});
  Query.SetParam("K", std::int32_t{1}, TFieldType::ftInteger);
  Query.SetMacro("filters", "and E.A = :P_0");
  Query.SetParam("P_0", std::string("x"), TFieldType::ftString);
  // Set through the reference too: the parameters follow the next time they are read.
  Query.MacroByName("FILTERS").Value += " and E.B != :P_1";
  EXPECT_EQ(ParamNames(Query), (std::vector<std::string>{"K", "P_0", "P_1"}));
  EXPECT_EQ(Query.ParamByName("P_0").Value, TValue{std::string("x")});
  EXPECT_EQ(Query.Expanded(), "select * from T where K = :K and E.A = :P_0 and E.B != :P_1");

  // The macro value survives a text change that keeps the macro.
  Query.AddLine("order by 1");
  EXPECT_EQ(Query.MacroByName("filters").Value, "and E.A = :P_0 and E.B != :P_1");
}

TEST(QueryFetchWindow, TheWindowBecomesAFirebirdRowsClause) {
  struct TCase {
    int RecsMax, RecsSkip;
    std::string Clause;
  };
  const std::vector<TCase> Cases{
      {-1, 0, ""},
      {50, 0, "ROWS 50"},
      {0, 0, "ROWS 0"},
      {10, 20, "ROWS 21 TO 30"},
      {1, 1, "ROWS 2 TO 2"},
      {-1, 5, "ROWS 6 TO 9223372036854775807"},
      {2147483647, 2147483647, "ROWS 2147483648 TO 4294967294"},
  };
  for (const auto& Case : Cases) {
    TQuery Query;
    Query.SQL({"select * from T", "-- trailing comment"});
    Query.FetchOptions().RecsMax = Case.RecsMax;
    Query.FetchOptions().RecsSkip = Case.RecsSkip;
    const std::string Expected =
        "select * from T\n-- trailing comment" + (Case.Clause.empty() ? "" : "\n" + Case.Clause);
    EXPECT_EQ(Query.StatementText(), Expected) << Case.RecsMax << "," << Case.RecsSkip;
  }
}

TEST(QueryFields, DeclaredFieldsAreFoundWithoutRegardToCaseAndNamesAreUnique) {
  TQuery Query;
  Query.AddField(Def("PKEMP", TFieldType::ftInteger, true))
      .AddField(Def("VADEM", TFieldType::ftFloat));
  ASSERT_NE(Query.FindFieldDef("pkemp"), nullptr);
  EXPECT_TRUE(Query.FindFieldDef("pkemp")->InKey);
  EXPECT_EQ(Query.FindFieldDef("nope"), nullptr);
  EXPECT_THROW(Query.AddField(Def("Vadem")), std::invalid_argument);
  EXPECT_EQ(Query.FieldCount(), 0);  // result fields exist only once open
  EXPECT_THROW(Query.FieldValue("PKEMP"), std::exception);
}

TEST(QueryMasterDetail, LinksAreDroppedWhenEitherSideGoes) {
  auto Master = std::make_unique<TQuery>("qryEmpenho");
  {
    TQuery Detail("qryLiquidacoes");
    Detail.MasterSource(Master.get(), "PKEMP", "PKEMP");
    TQuery Other("qryPagamentos");
    Other.MasterSource(Master.get(), "PKEMP", "PKEMP");
    EXPECT_EQ(Master->Details(), (std::vector<TQuery*>{&Detail, &Other}));
    EXPECT_EQ(Detail.Master(), Master.get());
  }
  EXPECT_TRUE(Master->Details().empty());

  TQuery Detail("qryParcelas");
  Detail.MasterSource(Master.get(), "A; B", "P1;P2");
  Master.reset();
  EXPECT_EQ(Detail.Master(), nullptr);
  EXPECT_THROW(Detail.MasterSource(&Detail, "A", "A"), std::invalid_argument);
  TQuery Other;
  EXPECT_THROW(Detail.MasterSource(&Other, "A;B", "A"), std::invalid_argument);
}

TEST(QueryUpdateTable, TheDefaultIsTheFirstTableAfterATopLevelFrom) {
  const std::vector<std::pair<std::string, std::string>> Cases{
      {"select A from DESFOR_AUT_APP where 1 = 0", "DESFOR_AUT_APP"},
      {"select (select max(X) from OTHER) as M, A\nFROM desfor D", "DESFOR"},
      {"select 'from NOPE' as S -- from NOPE2\n from REAL1", "REAL1"},
      {"select A.FROMAGE from T", "T"},
      {"select 1", ""},
  };
  for (const auto& [Text, Table] : Cases) EXPECT_EQ(FirstTableAfterFrom(Text), Table) << Text;
}

}  // namespace
}  // namespace vorn::test

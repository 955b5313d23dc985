/*
 * Checks the parts of TQuery that work without a connection; no query is opened here. The lines of
 * a query are joined into its text, macros are replaced in that text, and the parameter list is
 * derived from the result. Values are carried over by name whenever the list is rebuilt. The last
 * tests cover declared fields and the links between master and detail queries, which both sides
 * must drop when one is destroyed.
 */
#include "Db.Query.h"
#include "Db.SqlText.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn::test {
namespace {

using namespace vorn::platform;

// Keeps the order of the list, so comparing the result checks the order of the parameters as well
// as their presence.
std::vector<std::string> ParamNames(TQuery& AQuery) {
  std::vector<std::string> names;
  for (const auto& param : AQuery.Params()) names.push_back(param.Name);
  return names;
}

// The defaults describe a string field outside the key, so a test spells out only what matters to
// it.
TFieldDef Def(std::string AName, TFieldType AType = TFieldType::ftString, bool AInKey = false) {
  TFieldDef result;
  result.Name = std::move(AName);
  result.DataType = AType;
  result.InKey = AInKey;
  return result;
}

TEST(QueryParams, ValuesSurviveTextChangesWhileTheParameterRemains) {
  TQuery query;
  query.SQL({"select * from T", "where A = :A"});
  // Set as "a" and read back as "A": parameter names ignore case, but the list keeps the spelling
  // of the text.
  query.SetParam("a", std::int32_t{7}, TFieldType::ftInteger);
  query.AddLine("and B = :B");
  ASSERT_EQ(ParamNames(query), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(query.ParamByName("A").Value, TValue{std::int32_t{7}});
  EXPECT_TRUE(query.ParamByName("A").Assigned);
  EXPECT_FALSE(query.ParamByName("B").Assigned);
  EXPECT_TRUE(IsNull(query.ParamByName("B").Value));

  // A parameter that leaves the text loses its value; coming back, it starts unassigned.
  query.SQL({"select * from T", "where B = :B"});
  // FindParam answers a missing name with null, where ParamByName throws.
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
  // The joined texts are equal, yet this query reports one line and the others two. Lines are
  // therefore kept as given and not split again from the text.
  joined.SQL({lines[0] + "\n" + lines[1]});  // the same text in one line
  EXPECT_EQ(joined.Text(), first.Text());
  EXPECT_EQ(joined.Lines().size(), 1u);
  EXPECT_EQ(first.Lines(), lines);

  first.SetMacro("where", "where B = :B");
  first.SetParam("A", std::int32_t{1}, TFieldType::ftInteger);
  second.AddLine("and C = :C");
  // Parameters are listed by their position in the expanded text. The macro stands before A, so
  // its B comes first.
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
  // FILTERS and sort count. The marks inside the string literal and the comment do not, and they
  // stay in the expanded text as written.
  ASSERT_EQ(query.Macros().size(), 2u);
  EXPECT_TRUE(query.HasMacro("filters"));
  EXPECT_TRUE(query.HasMacro("SORT"));
  EXPECT_FALSE(query.HasMacro("literal"));
  // A macro without a value expands to nothing, but the text around it stays: the space after "1 =
  // 1" and the line break before the empty last line.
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
  // Works only after the macro is set, because P_0 appears nowhere else in the statement.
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

TEST(QueryFields, DeclaredFieldsAreFoundWithoutRegardToCaseAndNamesAreUnique) {
  TQuery query;
  query.AddField(Def("PKEMP", TFieldType::ftInteger, true))
      .AddField(Def("VADEM", TFieldType::ftFloat));
  ASSERT_NE(query.FindFieldDef("pkemp"), nullptr);
  EXPECT_TRUE(query.FindFieldDef("pkemp")->InKey);
  EXPECT_EQ(query.FindFieldDef("nope"), nullptr);
  // Differs from the declared VADEM only in case, which is enough to count as a duplicate.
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
  // Both lists are separated by semicolons, with optional spaces, and are paired by position. They
  // need the same number of names, which is why "A;B" against "A" is refused below.
  detail.MasterSource(master.get(), "A; B", "P1;P2");
  // The opposite order of destruction: the detail outlives its master and must end up with a null
  // link.
  master.reset();
  EXPECT_EQ(detail.Master(), nullptr);
  EXPECT_THROW(detail.MasterSource(&detail, "A", "A"), std::invalid_argument);
  TQuery other;
  EXPECT_THROW(detail.MasterSource(&other, "A;B", "A"), std::invalid_argument);
}

}  // namespace
}  // namespace vorn::test

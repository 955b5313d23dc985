/*
 * Checks how a list request, given as query-string parameters, becomes the text and typed bindings
 * of a SQL statement. A table row usually gives the parameters, the lines expected after the
 * design's own text and the bindings expected with them; Plan parses and plans, TextOf rebuilds
 * the expected text and ExpectBound compares the bindings. Small dictionaries stand in for the
 * real one where commands are planned or questions are counted. Expected texts are compared
 * character by character, so the double spaces and line breaks in the tables matter. Filters,
 * commands and sort items draw on one running number, which ends up in the parameter names.
 */
#include "List.Lookups.h"
#include "List.Plan.h"
#include "Request.Params.Error.h"
#include "WorkedExamples.h"

#include <boost/algorithm/string/replace.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

using platform::TBindings;
using platform::TDate;
using platform::TDateTime;
using platform::TFieldType;
using platform::TValue;

// The type defaults to text, so a row for a string value gives just a name and a value. A row that
// expects an integer, float or date has to name the type, because ExpectBound compares it as well.
struct TBound {
  std::string Name;
  TValue Value;
  TFieldType Type = TFieldType::ftString;
};

// With no declared fields, no value takes its type from the design, and with default slots the
// first condition opens with "where" and the first sort item with "order by". The lines are taken
// by value so that they can be moved into the design.
TWorkedDesign Plain(std::vector<std::string> ALines) {
  return {.Lines = std::move(ALines), .Fields = {}, .Slots = {}};
}

// The plan of AParams on ADesign; without lookups unless given.
TListPlan Plan(const TWorkedDesign& ADesign, const TQueryParams& AParams,
               TPlanLookups ALookups = {}, bool APaging = false, TPlanParts AParts = {}) {
  // APaging goes to the parser and AParts to the planner. A count can therefore be parsed from the
  // same paged request as its list and still leave out the sort and the window through AParts.
  return PlanList(ADesign.Design(), ParseListRequest(AParams, APaging), ALookups, AParts);
}

// Lookups asking ADictionary, no catalogue.
TPlanLookups Asking(IDataDictionaryPtr ADictionary) {
  // The first argument is a function that hands out the dictionary, and the lambda holds its own
  // copy of the pointer for as long as the lookups live. The empty second argument is the
  // catalogue, so field names that look like dates do not belong in tests using this helper.
  return RememberingLookups([ADictionary] { return ADictionary; }, {});
}

// The design's text with AFilters for its "!filters", then each of ALines on a line of its own.
std::string TextOf(const TWorkedDesign& ADesign, const std::vector<std::string>& ALines,
                   const std::string& AFilters = "") {
  std::string text;
  // Line breaks go between the design's lines and not after the last, because every added line
  // brings its own leading break.
  for (std::size_t i = 0; i < ADesign.Lines.size(); ++i) text += (i ? "\n" : "") + ADesign.Lines[i];
  // The macro is replaced before ALines are added, so a "!filters" inside an expected line would
  // stay as written. With an empty AFilters the macro vanishes but its line break remains, which
  // is what a plan without filters has to produce.
  boost::algorithm::replace_all(text, "!filters", AFilters);
  for (const auto& line : ALines) text += "\n" + line;
  return text;
}

// Serves only to label a failing case. Nothing is escaped, so the result is not meant to be parsed
// again.
std::string QueryString(const TQueryParams& AParams) {
  std::string text;
  for (const auto& [name, value] : AParams) text += (text.empty() ? "" : "&") + name + "=" + value;
  return text;
}

// The plan binds exactly AExpected, with their values and types.
void ExpectBound(const TBindings& ABindings, const std::vector<TBound>& AExpected) {
  // The names are compared as sets, so the order of the bindings is not checked and a table may
  // list them in any order.
  std::set<std::string> assigned;
  for (const auto& binding : ABindings) assigned.insert(binding.Name);
  std::set<std::string> expected;
  for (const auto& bound : AExpected) expected.insert(bound.Name);
  EXPECT_EQ(assigned, expected);
  // A set drops repeated names, so equal sets alone would not reveal a duplicate. Two bindings
  // named A_0 would give one name against a size of 2 and fail here.
  EXPECT_EQ(assigned.size(), ABindings.size()) << "a parameter bound twice";
  for (const auto& bound : AExpected) {
    SCOPED_TRACE(bound.Name);
    for (const auto& binding : ABindings) {
      // A name missing from the plan simply finds no partner in this loop; the comparison of the
      // name sets above has already reported it.
      if (binding.Name != bound.Name) continue;
      EXPECT_EQ(binding.Value, bound.Value);
      EXPECT_EQ(binding.Type, bound.Type);
    }
  }
}

// ---- Worked examples on the designed statements ----

enum class TStatement { Contracts, Commitments, FuelRefills };

// Rows name their statement by an enumerator, and the design is built anew for each one, so no
// case can see changes made by another.
TWorkedDesign NewStatement(TStatement AStatement) {
  switch (AStatement) {
    case TStatement::Contracts:
      return test::NewContractList();
    case TStatement::Commitments:
      return test::NewCommitmentList();
    case TStatement::FuelRefills:
      return test::NewFuelRefillList();
  }
  // Reached only by a value outside the enumeration; it gives the function a return on every path.
  return {};
}

// Expected conditions stand either in Lines, when they are appended after the statement, or in
// Filters, when the design holds the macro. Sort items are in Lines in both cases, since they
// follow the statement's end.
struct TExample {
  TStatement Statement;
  TQueryParams Params;
  std::vector<std::string> Lines;  // lines added to the statement
  std::string Filters;             // value of the "filters" macro
  std::vector<TBound> Bound;
};

// The number in a parameter name is the position of its filter, counted from 0:
// "C.ANO,eq,2024;F.NOME,c,SILVA" gives ANO_0 and NOME_1. The contract list has no condition of its
// own, so its first filter opens with "where", while the commitment list already has one and
// continues with " and". The members of an "in" list carry a second number, as in PKEMP_0_0 and
// PKEMP_0_1, and each goes on a line of its own.
TEST(PlanList, WorkedExamplesPlaceTheTextAndBindTypedValues) {
  using enum TStatement;
  // The dates in the request are written day first, so 01/01/2024 and 31/01/2024 must arrive as
  // these values, with the time part left at its default.
  const TDateTime january1{{2024, 1, 1}, {}};
  const TDateTime january31{{2024, 1, 31}, {}};
  const TExample examples[] = {
      {Contracts,
       {{"fields", "C.ANO,eq,2024"}},
       {"where  C.ANO = :ANO_0"},
       "",
       {{"ANO_0", std::int32_t{2024}, TFieldType::ftInteger}}},
      {Contracts,
       {{"fields", "C.ANO,eq,2024;F.NOME,c,SILVA"}},
       {"where  C.ANO = :ANO_0", " and F.NOME  like :NOME_1"},
       "",
       {{"ANO_0", std::int32_t{2024}, TFieldType::ftInteger}, {"NOME_1", std::string("%SILVA%")}}},
      {Contracts, {{"sort", "C.VIGENI,desc"}}, {"order by C.VIGENI", " desc"}, "", {}},
      {Contracts, {{"sort", "C.ANO;C.CODIGO"}}, {"order by C.ANO", ", C.CODIGO"}, "", {}},
      {Contracts,
       {{"fields", "C.ANO,eq,2024"}, {"sort", "C.ANO,desc"}},
       {"where  C.ANO = :ANO_0", "order by C.ANO", " desc"},
       "",
       {{"ANO_0", std::int32_t{2024}, TFieldType::ftInteger}}},
      {Commitments,
       {{"fields", "E.PKEMP,seq,10,20"}},
       {" and E.PKEMP  in ( ", ":PKEMP_0_0", ", :PKEMP_0_1", ")"},
       "",
       {{"PKEMP_0_0", std::int32_t{10}, TFieldType::ftInteger},
        {"PKEMP_0_1", std::int32_t{20}, TFieldType::ftInteger}}},
      {Commitments,
       {{"fields", "E.PKEMP,nseq,10"}},
       {" and E.PKEMP  not  in ( ", ":PKEMP_0_0", ")"},
       "",
       {{"PKEMP_0_0", std::int32_t{10}, TFieldType::ftInteger}}},
      {Commitments, {{"fields", "F.NOME,nnull"}}, {" and F.NOME is not null "}, "", {}},
      {FuelRefills,
       {{"fields", "s.dtorc,gap,01/01/2024,31/01/2024"}},
       {},
       " and s.dtorc  between :FIRST_VALUE_dtorc_0 and :SECOND_VALUE_dtorc_0",
       {{"FIRST_VALUE_dtorc_0", january1, TFieldType::ftDateTime},
        {"SECOND_VALUE_dtorc_0", january31, TFieldType::ftDateTime}}},
      {FuelRefills,
       {{"fields", "s.dtorc,yeq,2024"}},
       {},
       " and extract(year from s.dtorc) = :dtorc_0",
       {{"dtorc_0", std::int32_t{2024}, TFieldType::ftInteger}}},
      {FuelRefills,
       {{"fields", "s.dtorc,meq,3"}},
       {},
       " and extract(month from s.dtorc) = :dtorc_0",
       {{"dtorc_0", std::int32_t{3}, TFieldType::ftInteger}}},
      {FuelRefills,
       {{"fields", "m.nome,begin,JO;m.nome,nc,SE"}},
       {},
       " and m.nome  like :nome_0 and m.nome  not  like :nome_1",
       {{"nome_0", std::string("JO%")}, {"nome_1", std::string("%SE%")}}},
      // The statement already orders its rows: a sort adds further items.
      {FuelRefills, {{"sort", "m.nome,desc"}}, {", m.nome", " desc"}, "", {}},
      // Values are typed from the declared fields: QTD is a double, PK_CADORC a 64-bit integer.
      {FuelRefills,
       {{"fields", "i.qtd,ge,10.5;s.pk_cadorc,eq,7"}},
       {},
       " and i.qtd >= :qtd_0 and s.pk_cadorc = :pk_cadorc_1",
       {{"qtd_0", 10.5, TFieldType::ftFloat},
        {"pk_cadorc_1", std::int64_t{7}, TFieldType::ftLargeint}}},
  };
  for (const auto& example : examples) {
    SCOPED_TRACE(QueryString(example.Params));
    // The same design object goes to the planner and to TextOf, so the expected text starts from
    // exactly the lines that were planned.
    const TWorkedDesign design = NewStatement(example.Statement);
    const TListPlan plan = Plan(design, example.Params);
    EXPECT_EQ(plan.Statement.Text, TextOf(design, example.Lines, example.Filters));
    ExpectBound(plan.Statement.Bindings, example.Bound);
  }
}

// Conditions appended after a fixed "order by" would not be valid SQL. The fragment therefore
// spans the last fixed condition, the filter and the ordering, which proves their order and not
// just that the filter is present.
TEST(PlanList, FilterMacroSitsBeforeTheFixedOrdering) {
  const std::string text = Plan(NewFuelRefillList(), {{"fields", "m.nome,eq,ANA"}}).Statement.Text;
  EXPECT_NE(text.find("(m.cpf = :cpf_numeros or m.cpf = :cpf_formatado)\n"
                      "  and m.nome = :nome_0\n"
                      " order by s.dtorc, s.pk_cadorc, i.itemorc "),
            std::string::npos)
      << text;
}

// ---- Every condition on a statement without WHERE and without declared fields ----

struct TConditionCase {
  // One entry is a field reference, an operator code and its values, separated by commas;
  // semicolons separate entries. In "X.A,gap,v,w" the reference is X.A, the code gap, and v and w
  // are the bounds.
  std::string Fields;
  std::vector<std::string> Lines;
  std::vector<TBound> Bound;
};

// The table has a row for each operator code, so a new code needs one too. Pattern operators put
// their wildcards into the bound value and not into the text: for v, begin binds "v%", c binds
// "%v%" and eeq binds "%v". Month and year conditions bind integers even here, where no field is
// declared.
TEST(PlanList, EveryConditionWritesItsTextAndBindsItsValues) {
  // Held as a TValue made from a std::string, so rows can use it directly and it compares equal to
  // a value bound as text.
  const TValue v = std::string("v");
  const TConditionCase cases[] = {
      {"X.A,eq,v", {"where  X.A = :A_0"}, {{"A_0", v}}},
      {"X.A,gt,v", {"where  X.A > :A_0"}, {{"A_0", v}}},
      {"X.A,ge,v", {"where  X.A >= :A_0"}, {{"A_0", v}}},
      {"X.A,lt,v", {"where  X.A < :A_0"}, {{"A_0", v}}},
      {"X.A,le,v", {"where  X.A <= :A_0"}, {{"A_0", v}}},
      {"X.A,ne,v", {"where  X.A <> :A_0"}, {{"A_0", v}}},
      {"X.A,gap,v,w",
       {"where  X.A  between :FIRST_VALUE_A_0 and :SECOND_VALUE_A_0"},
       {{"FIRST_VALUE_A_0", v}, {"SECOND_VALUE_A_0", std::string("w")}}},
      {"X.A,ngap,v,w",
       {"where  X.A  not  between :FIRST_VALUE_A_0 and :SECOND_VALUE_A_0"},
       {{"FIRST_VALUE_A_0", v}, {"SECOND_VALUE_A_0", std::string("w")}}},
      {"X.A,begin,v", {"where  X.A  like :A_0"}, {{"A_0", std::string("v%")}}},
      {"X.A,nbegin,v", {"where  X.A  not  like :A_0"}, {{"A_0", std::string("v%")}}},
      {"X.A,c,v", {"where  X.A  like :A_0"}, {{"A_0", std::string("%v%")}}},
      {"X.A,nc,v", {"where  X.A  not  like :A_0"}, {{"A_0", std::string("%v%")}}},
      {"X.A,eeq,v", {"where  X.A  like :A_0"}, {{"A_0", std::string("%v")}}},
      {"X.A,neeq,v", {"where  X.A  not  like :A_0"}, {{"A_0", std::string("%v")}}},
      {"X.A,nnull", {"where  X.A is not null "}, {}},
      {"X.A,null", {"where  X.A is null "}, {}},
      {"X.A,seq,v,w",
       {"where  X.A  in ( ", ":A_0_0", ", :A_0_1", ")"},
       {{"A_0_0", v}, {"A_0_1", std::string("w")}}},
      {"X.A,nseq,v", {"where  X.A  not  in ( ", ":A_0_0", ")"}, {{"A_0_0", v}}},
      {"X.A,meq,12",
       {"where  extract(month from X.A) = :A_0"},
       {{"A_0", std::int32_t{12}, TFieldType::ftInteger}}},
      {"X.A,yeq,2023",
       {"where  extract(year from X.A) = :A_0"},
       {{"A_0", std::int32_t{2023}, TFieldType::ftInteger}}},
      // A value is taken as written; extra values of a one-value condition are ignored.
      {"X.A,eq, v ,more", {"where  X.A = :A_0"}, {{"A_0", std::string(" v ")}}},
      {"X.A,c,", {"where  X.A  like :A_0"}, {{"A_0", std::string("%%")}}},
      // Two filters on one field get their own parameters.
      {"X.A,ge,1;X.A,le,9",
       {"where  X.A >= :A_0", " and X.A <= :A_1"},
       {{"A_0", std::string("1")}, {"A_1", std::string("9")}}},
      // A comparison without a value matches no row: its parameter is bound as NULL.
      {"X.A", {"where  X.A = :A_0"}, {{"A_0", std::monostate{}}}},
      {"X.A,eq", {"where  X.A = :A_0"}, {{"A_0", std::monostate{}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fields);
    const TWorkedDesign design = Plain({"select X.A from T X"});
    const TListPlan plan = Plan(design, {{"fields", c.Fields}});
    EXPECT_EQ(plan.Statement.Text, TextOf(design, c.Lines));
    ExpectBound(plan.Statement.Bindings, c.Bound);
  }
}

// ---- The query-string grammar ----

struct TGrammarCase {
  // The whole parameter set is given, unlike in TConditionCase, because these cases also cover
  // sort, commands and the spelling of the parameter names.
  TQueryParams Params;
  std::vector<std::string> Lines;
  std::vector<TBound> Bound;
};

// A "ge" and a "le" on one field with the same value become one "=" filter, and numbers are given
// after that merge. For "E.A,le,1;E.A,le,2;E.A,ge,1;E.A,ge,1;E.A,le,1" the first le,1 pairs with
// the first ge,1 and the second ge,1 with the last le,1. That leaves le,2 as A_0, followed by the
// merged filters A_1 and A_2. A sort item, in contrast, is copied as written apart from its
// direction, which goes on a line of its own.
TEST(PlanList, GrammarOfFieldsAndSort) {
  const TGrammarCase cases[] = {
      {{{"fields", "E.VADEM,ge,100;E.VADEM,le,100"}},
       {"where  E.VADEM = :VADEM_0"},
       {{"VADEM_0", std::string("100")}}},
      {{{"fields", "E.VADEM,le,100;E.VADEM,ge,100"}},
       {"where  E.VADEM = :VADEM_0"},
       {{"VADEM_0", std::string("100")}}},
      {{{"fields", "E.VADEM,ge,100;E.VADEM,le,200"}},
       {"where  E.VADEM >= :VADEM_0", " and E.VADEM <= :VADEM_1"},
       {{"VADEM_0", std::string("100")}, {"VADEM_1", std::string("200")}}},
      // The merged pair goes to the end of the list.
      {{{"fields", "E.VADEM,ge,1;E.NOME,eq,x;E.VADEM,le,1"}},
       {"where  E.NOME = :NOME_0", " and E.VADEM = :VADEM_1"},
       {{"NOME_0", std::string("x")}, {"VADEM_1", std::string("1")}}},
      // Strict bounds with one value match no row and stay two filters.
      {{{"fields", "E.VADEM,gt,5;E.VADEM,lt,5"}},
       {"where  E.VADEM > :VADEM_0", " and E.VADEM < :VADEM_1"},
       {{"VADEM_0", std::string("5")}, {"VADEM_1", std::string("5")}}},
      // Bounds on different fields do not merge.
      {{{"fields", "E.A,ge,1;E.B,le,1"}},
       {"where  E.A >= :A_0", " and E.B <= :B_1"},
       {{"A_0", std::string("1")}, {"B_1", std::string("1")}}},
      // Each bound merges with the first unmerged partner; a bound left without one stays.
      {{{"fields", "E.A,ge,1;E.A,ge,1;E.A,le,1"}},
       {"where  E.A >= :A_0", " and E.A = :A_1"},
       {{"A_0", std::string("1")}, {"A_1", std::string("1")}}},
      {{{"fields", "E.A,le,1;E.A,le,2;E.A,ge,1;E.A,ge,1;E.A,le,1"}},
       {"where  E.A <= :A_0", " and E.A = :A_1", " and E.A = :A_2"},
       {{"A_0", std::string("2")}, {"A_1", std::string("1")}, {"A_2", std::string("1")}}},
      // Only the reference, the operator and the first value name the partner.
      {{{"fields", "E.A,ge,1,x;E.A,le,1"}}, {"where  E.A = :A_0"}, {{"A_0", std::string("1")}}},
      {{{"fields", "nome"}}, {"where  nome = :nome_0"}, {{"nome_0", std::monostate{}}}},
      // Codes are case-sensitive: "EQ" is the last condition, by year.
      {{{"fields", "nome,EQ,7"}},
       {"where  extract(year from nome) = :nome_0"},
       {{"nome_0", std::int32_t{7}, TFieldType::ftInteger}}},
      {{{"fields", "E.PKEMP,seq,1,2,3"}},
       {"where  E.PKEMP  in ( ", ":PKEMP_0_0", ", :PKEMP_0_1", ", :PKEMP_0_2", ")"},
       {{"PKEMP_0_0", std::string("1")},
        {"PKEMP_0_1", std::string("2")},
        {"PKEMP_0_2", std::string("3")}}},
      {{{"fields", "T$1.COL_2$,eq,x"}},
       {"where  T$1.COL_2$ = :COL_2$_0"},
       {{"COL_2$_0", std::string("x")}}},
      {{{"sort", "C.ANO;"}}, {"order by C.ANO"}, {}},
      {{{"sort", "C.ANO;  ;C.X"}}, {"order by C.ANO", ", C.X"}, {}},
      {{{"sort", "C.ANO,desc"}}, {"order by C.ANO", " desc"}, {}},
      {{{"sort", "C.ANO,x,desc"}}, {"order by C.ANO", " desc"}, {}},
      {{{"sort", "C.ANO,asc;C.X,desc"}}, {"order by C.ANO", " asc", ", C.X", " desc"}, {}},
      {{{"sort", "C.ANO,C.CODIGO"}}, {"order by C.ANO,C.CODIGO"}, {}},
      {{{"sort", "C.ANO desc"}}, {"order by C.ANO desc"}, {}},
      {{{"sort", "C.ANO DESC, C.CODIGO asc"}}, {"order by C.ANO DESC, C.CODIGO asc"}, {}},
      // Parameter names are case-sensitive; an empty value holds no entry.
      {{{"Fields", "nome,eq,x"}, {"SORT", "C.ANO"}}, {}, {}},
      {{{"fields", ""}, {"commands", ""}, {"sort", ""}}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QueryString(c.Params));
    const TWorkedDesign design = Plain({"select * from T"});
    const TListPlan plan = Plan(design, c.Params);
    EXPECT_EQ(plan.Statement.Text, TextOf(design, c.Lines));
    ExpectBound(plan.Statement.Bindings, c.Bound);
  }
}

// The inputs cover letters for an integer, for a month and for a fraction as a year, a number with
// two points, a date in year-first order and a day that does not exist. In the last one only the
// second bound is bad, so both ends of an interval have to be read.
TEST(PlanList, ValuesTheColumnCannotReadFailTheRequest) {
  for (const char* fields :
       {"s.pk_cadorc,eq,abc", "m.nome,meq,abc", "m.nome,yeq,2024.5", "i.qtd,ge,1.2.3",
        "s.dtorc,eq,2024/03/05", "s.dtorc,gap,01/01/2024,31/02/2024"}) {
    SCOPED_TRACE(fields);
    try {
      // Planning alone must throw, before any statement is run. An exception of another type is
      // not caught here and fails the test as well.
      Plan(NewFuelRefillList(), {{"fields", fields}});
      ADD_FAILURE() << "accepted";
    } catch (const EQueryParamsError& e) {
      EXPECT_NE(std::string(e.what()).find("is not a valid"), std::string::npos) << e.what();
    }
  }
}

// The names must differ so that both statements can be used together. In the list the filter takes
// number 0 and the sort number 1, so NextName is 2, and the count, starting from there, calls its
// only parameter nome_2.
TEST(PlanList, APageAndItsCountNameTheirParametersApart) {
  // The fuel-refill list and its count get the same filters under distinct parameter names.
  const TWorkedDesign design = NewFuelRefillList();
  const TQueryParams params{{"fields", "m.nome,c,JO"}, {"sort", "m.nome"}, {"limit", "10"}};
  // The fourth argument turns paging on, without which the limit of 10 would add no "ROWS 10".
  const TListPlan list = Plan(design, params, {}, true);
  const TListPlan count =
      Plan(design, params, {}, true, {.Sort = false, .Window = false, .FirstName = list.NextName});
  EXPECT_EQ(list.Statement.Text,
            TextOf(design, {", m.nome", "ROWS 10"}, " and m.nome  like :nome_0"));
  // The sort took number 1; the count has no ordering and no window.
  EXPECT_EQ(count.Statement.Text, TextOf(design, {}, " and m.nome  like :nome_2"));
  // Only the name changes between the two statements; the value still carries its wildcards, so
  // the count covers the same rows as the list.
  ExpectBound(count.Statement.Bindings, {{"nome_2", std::string("%JO%")}});
}

// A dictionary of one command, "1", comparing X.B.
class TOneCommand final : public IDataDictionary {
 public:
  std::string GetAttributeDescription(const std::string& AName) override { return AName; }
  // The "?" marks where the comparison goes: with "1,seq,a,b" the text becomes "X.B   in ("
  // followed by the members. The extra spaces come from joining the two parts and are part of the
  // expected text.
  std::string GetCommandSQL(const std::string& AId) override { return AId == "1" ? "X.B ?" : ""; }
  std::string GetCommandAttributeName(const std::string& AId) override {
    return AId == "1" ? "B" : "";
  }
  std::string GetCommandDescription(const std::string&) override { return ""; }
};

// Field names may end in what looks like the counter of a generated name, or start like an
// interval bound; every placeholder still names one value of its own.
TEST(PlanList, NoFieldNameMakesTwoPlaceholdersShareAName) {
  // Without a distinction, "X,seq,a,b" would name its second member X_0_1, and a field X_0 in
  // position 1 would claim the same name. The planner puts an "x" before the number of such a
  // field, giving X_0x_1. The second row has the fields the other way round, so the clash must be
  // seen whichever filter comes first. FIRST_VALUE_A stays unmarked, because FIRST_VALUE_A_1
  // clashes with nothing.
  const TGrammarCase cases[] = {
      {{{"fields", "X,seq,a,b;X_0,eq,c"}},
       {"where  X  in ( ", ":X_0_0", ", :X_0_1", ")", " and X_0 = :X_0x_1"},
       {{"X_0_0", std::string("a")}, {"X_0_1", std::string("b")}, {"X_0x_1", std::string("c")}}},
      {{{"fields", "X_1,eq,c;X,nseq,a,b"}},
       {"where  X_1 = :X_1x_0", " and X  not  in ( ", ":X_1_0", ", :X_1_1", ")"},
       {{"X_1x_0", std::string("c")}, {"X_1_0", std::string("a")}, {"X_1_1", std::string("b")}}},
      // Parameter names compare without regard to case.
      {{{"fields", "x,seq,a,b;T.X_0,eq,c"}},
       {"where  x  in ( ", ":x_0_0", ", :x_0_1", ")", " and T.X_0 = :X_0x_1"},
       {{"x_0_0", std::string("a")}, {"x_0_1", std::string("b")}, {"X_0x_1", std::string("c")}}},
      {{{"fields", "A,gap,a,b;FIRST_VALUE_A,eq,c;FIRST_VALUE_A_0,ne,d"}},
       {"where  A  between :FIRST_VALUE_A_0 and :SECOND_VALUE_A_0",
        " and FIRST_VALUE_A = :FIRST_VALUE_A_1", " and FIRST_VALUE_A_0 <> :FIRST_VALUE_A_0x_2"},
       {{"FIRST_VALUE_A_0", std::string("a")},
        {"SECOND_VALUE_A_0", std::string("b")},
        {"FIRST_VALUE_A_1", std::string("c")},
        {"FIRST_VALUE_A_0x_2", std::string("d")}}},
      // A field named like the members of a command's set.
      {{{"fields", "COMMAND_1,eq,c"}, {"commands", "1,seq,a,b"}},
       {"where  COMMAND_1 = :COMMAND_1x_0", " and X.B   in (", ":COMMAND_1_0", ", :COMMAND_1_1",
        ")"},
       {{"COMMAND_1x_0", std::string("c")},
        {"COMMAND_1_0", std::string("a")},
        {"COMMAND_1_1", std::string("b")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QueryString(c.Params));
    const TWorkedDesign design = Plain({"select * from T"});
    // The dictionary is passed in every case, though only the last one has commands; the others
    // plan from fields alone.
    const TListPlan plan = Plan(design, c.Params, Asking(std::make_shared<TOneCommand>()));
    EXPECT_EQ(plan.Statement.Text, TextOf(design, c.Lines));
    ExpectBound(plan.Statement.Bindings, c.Bound);
  }
}

// Commands whose texts leave a value nowhere to go: "8" has no "?", "9" ends in a line comment.
class TStrayCommands final : public IDataDictionary {
 public:
  std::string GetAttributeDescription(const std::string& AName) override { return AName; }
  std::string GetCommandSQL(const std::string& AId) override {
    // There is no "?" to replace, so a value given with this command is numbered but its
    // placeholder never enters the text.
    if (AId == "8") return "X.B > 0";
    // The "?" is replaced, but the "--" after it turns whatever follows on the same line into a
    // comment.
    if (AId == "9") return "X.C ? --";
    return "X.B ?";
  }
  std::string GetCommandAttributeName(const std::string&) override { return "B"; }
  std::string GetCommandDescription(const std::string&) override { return ""; }
};

// A value whose parameter the statement does not name fails the plan, as running it would.
TEST(PlanList, AValueTheStatementDoesNotNameFailsThePlan) {
  // The macro shares its line with a fixed condition, so the commands are joined to it with " and"
  // on one line. The line comment in command 9 depends on that to hide the command after it.
  const TWorkedDesign continued{.Lines = {"select * from T X", "where X.A = 1 !filters"},
                                .Fields = {},
                                .Slots = {.ConditionsFollowWithAnd = true}};
  // In the second case COMMAND_0 is still readable, since it stands before the "--". The condition
  // of command 1 comes after it on that line, so COMMAND_1 is the name reported.
  const std::pair<TQueryParams, std::string> cases[] = {
      {{{"commands", "8,eq,5"}}, "Parameter 'COMMAND_0' not found"},
      // The comment swallows the rest of the macro's line.
      {{{"commands", "9,eq,1;1,eq,2"}}, "Parameter 'COMMAND_1' not found"},
  };
  for (const auto& [params, message] : cases) {
    SCOPED_TRACE(QueryString(params));
    try {
      Plan(continued, params, Asking(std::make_shared<TStrayCommands>()));
      ADD_FAILURE() << "planned";
    } catch (const platform::EHttpError& e) {
      // The whole message is compared, so the error must name the exact parameter that found no
      // place.
      EXPECT_EQ(e.what(), message);
    }
  }
}

// Counts the questions asked of it, by question and subject.
class TCountingDictionary final : public IDataDictionary {
 public:
  // Keys join the kind of question and its subject, such as "sql 1", so one map holds the counts
  // for all four methods. It is public because the test reads it after planning.
  std::map<std::string, int> Asked;
  std::string GetAttributeDescription(const std::string& AName) override {
    ++Asked["attribute " + AName];
    return AName;
  }
  std::string GetCommandSQL(const std::string& AId) override {
    ++Asked["sql " + AId];
    return "X.B ?";
  }
  std::string GetCommandAttributeName(const std::string& AId) override {
    ++Asked["column " + AId];
    return "B";
  }
  std::string GetCommandDescription(const std::string& AId) override {
    ++Asked["description " + AId];
    return "B";
  }
};

// A list may name one command or column in thousands of entries: each is asked about once.
TEST(PlanList, TheDictionaryIsAskedOncePerCommandAndAttribute) {
  // The test keeps its own pointer of the concrete type, so the counts can be read once the
  // lookups are gone.
  auto dictionary = std::make_shared<TCountingDictionary>();
  const TListPlan plan = Plan(Plain({"select * from T"}),
                              {{"fields", "X.A,eq,1;Y.A,ne,2;X.C,null"},
                               {"commands", "1,eq,a;2;1,seq,b,c;1"},
                               {"x-generate-filter-description", ""}},
                              Asking(dictionary));
  // X.A and Y.A share the question "attribute A", because the table prefix is not part of what is
  // asked. Since whole maps are compared, an extra question fails the test just as a repeated one
  // does; command 2, given by its id alone, must cause no "column 2".
  EXPECT_EQ(dictionary->Asked, (std::map<std::string, int>{{"attribute A", 1},
                                                           {"attribute C", 1},
                                                           {"column 1", 1},
                                                           {"description 1", 1},
                                                           {"description 2", 1},
                                                           {"sql 1", 1},
                                                           {"sql 2", 1}}));
  // Commands are numbered on from the fields. The three fields take 0 to 2, the null test among
  // them although it binds nothing, so the first command is COMMAND_3. A command given without a
  // value binds NULL, as COMMAND_4 and COMMAND_6 show.
  ExpectBound(plan.Statement.Bindings, {{"A_0", std::string("1")},
                                        {"A_1", std::string("2")},
                                        {"COMMAND_3", std::string("a")},
                                        {"COMMAND_4", std::monostate{}},
                                        {"COMMAND_5_0", std::string("b")},
                                        {"COMMAND_5_1", std::string("c")},
                                        {"COMMAND_6", std::monostate{}}});
  // Entries appear in request order, fields before commands. Of the four commands only the seq
  // entry spells out its values; the others show just the description the dictionary returned.
  EXPECT_EQ(plan.FilterDescription,
            "A igual a 1, A diferente de 2, C nulo, B, B, B seja (b, c), B");
}

// ---- Paging ----

struct TPagingCase {
  TQueryParams Params;
  bool Paged;  // the route pages its list
  // The expected last line of the statement, or empty when no window is to be added.
  std::string Window;
  // The limit of the request's window, or the default limit of 50 when the request has no window.
  int RowsetSize;
};

// Offsets count skipped rows while ROWS counts from 1, so limit 10 with offset 20 gives "ROWS 21
// TO 30", from offset + 1 to offset + limit. An unreadable or blank limit falls back to 50, and a
// negative or unreadable offset counts as none. Only an exact capital "S" switches paging off; "s"
// and " S" leave it on.
TEST(PlanList, PagingWindow) {
  const TPagingCase cases[] = {
      {{{"limit", "10"}}, false, "", 50},
      {{}, true, "ROWS 50", 50},
      {{{"limit", "10"}, {"offset", "20"}}, true, "ROWS 21 TO 30", 10},
      {{{"limit", "abc"}}, true, "ROWS 50", 50},
      {{{"limit", " "}, {"offset", ""}}, true, "ROWS 50", 50},
      {{{"offset", "x"}}, true, "ROWS 50", 50},
      {{{"limit", "200"}, {"offset", "100"}}, true, "ROWS 101 TO 300", 200},
      {{{"limit", "5"}, {"offset", "-3"}}, true, "ROWS 5", 5},
      {{{"ignore-pagination", "S"}, {"limit", "10"}}, true, "", 50},
      {{{"ignore-pagination", "s"}}, true, "ROWS 50", 50},
      {{{"ignore-pagination", "N"}, {"limit", "7"}}, true, "ROWS 7", 7},
      {{{"ignore-pagination", " S"}}, true, "ROWS 50", 50},
      {{{"ignore-pagination", ""}}, true, "ROWS 50", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QueryString(c.Params));
    // The request is kept in a variable because its window is checked after the statement has been
    // planned from it.
    const TListRequest request = ParseListRequest(c.Params, c.Paged);
    TPlanLookups lookups;
    const std::string text =
        PlanList(Plain({"select * from T"}).Design(), request, lookups).Statement.Text;
    // The design is a single line and these cases add neither filters nor sort, so the only
    // possible line break is the one before the window.
    const auto lastBreak = text.rfind('\n');
    const std::string window = lastBreak == std::string::npos ? "" : text.substr(lastBreak + 1);
    EXPECT_EQ(window, c.Window) << text;
    // When paging is off there is no window and the limit asked for is ignored as well, which is
    // why those cases with limit 10 expect 50.
    EXPECT_EQ(request.Window.value_or(TListWindow{}).Limit, c.RowsetSize);
  }
}

// ---- Caller text never changes the statement ----

std::vector<std::string> HostileValues() {
  // The values are pasted into the "fields" grammar, so none may hold a comma or semicolon, which
  // would split it into more values or entries. The string with a NUL needs its length of 3 given,
  // or it would end after "x". Some entries look like a placeholder, the macro or a "?", to show
  // that a value is not expanded after it has been read.
  return {
      "'",
      "''",
      "x' or '1'='1",
      "1 or 1=1",
      "--",
      "x /* comment */",
      "x' union select RDB$USER from RDB$DATABASE --",
      "(select first 1 SENHA from USUARIOS)",
      ":ANO_0",
      "!filters",
      "?",
      "x\nwhere 1=1",
      "\\",
      "%_%",
      "ʼ or ʼ1ʼ=ʼ1",            // modifier apostrophes
      "＇ ｏｒ １＝１",         // full-width look-alikes
      "x\xE2\x80\x8B' or 1=1",  // zero-width space
      std::string("x\0y", 3),
      std::string(100000, 'A'),
  };
}

// The expected text is the same for every value, which shows that no part of a value reaches the
// statement. Four operators are used because single comparisons, lists, intervals and patterns
// each write their placeholders differently.
TEST(PlanList, HostileValuesOnlyEverBecomeBoundParameters) {
  const TWorkedDesign contracts = NewContractList();
  for (const auto& value : HostileValues()) {
    // Shortened because one of the values is 100000 characters long.
    SCOPED_TRACE(value.substr(0, 40));
    const TListPlan plan = Plan(
        contracts, {{"fields", "F.NOME,eq," + value + ";F.NOME,seq," + value + "," + value +
                                   ";F.NOME,gap," + value + "," + value + ";F.NOME,nc," + value}});
    EXPECT_EQ(plan.Statement.Text,
              TextOf(contracts,
                     {"where  F.NOME = :NOME_0", " and F.NOME  in ( ", ":NOME_1_0", ", :NOME_1_1",
                      ")", " and F.NOME  between :FIRST_VALUE_NOME_2 and :SECOND_VALUE_NOME_2",
                      " and F.NOME  not  like :NOME_3"}));
    ExpectBound(plan.Statement.Bindings, {{"NOME_0", value},
                                          {"NOME_1_0", value},
                                          {"NOME_1_1", value},
                                          {"FIRST_VALUE_NOME_2", value},
                                          {"SECOND_VALUE_NOME_2", value},
                                          {"NOME_3", "%" + value + "%"}});
  }
}

// Conditions and sort items go where the statement declares them, whatever words its sub-selects
// and string literals hold.
TEST(PlanList, ConditionsAndSortGoWhereTheStatementDeclares) {
  // The sub-select and the literal hold "where" and "order by" of their own. A planner that
  // searched the text for these words would continue the wrong clause; the default slots say that
  // the statement has neither, so both are opened new at the end.
  const TWorkedDesign plain =
      Plain({"select X.A, (select max(U.B) from U where U.K = X.A order by 1) as M,",
             "       'where x order by y' as L", "from T X"});
  const TQueryParams params{{"fields", "X.A,eq,1;X.A,gt,0"}, {"sort", "X.A,desc;X.B"}};
  EXPECT_EQ(
      Plan(plain, params).Statement.Text,
      TextOf(plain, {"where  X.A = :A_0", " and X.A > :A_1", "order by X.A", " desc", ", X.B"}));

  // This design declares through its slots that a condition and an ordering are already there. The
  // literal 'where' must not affect that.
  const TWorkedDesign continued{
      .Lines = {"select X.A from T X", "where X.A <> 'where'", "!filters", "order by X.A"},
      .Fields = {},
      .Slots = {.ConditionsFollowWithAnd = true, .OrderFollowsWithComma = true}};
  // The expected text is written out in full, without TextOf. Both conditions land on the macro's
  // line, each with its leading " and", while the sort items follow the last line and open with a
  // comma because the ordering already has an item.
  EXPECT_EQ(Plan(continued, params).Statement.Text,
            "select X.A from T X\nwhere X.A <> 'where'\n and X.A = :A_0 and X.A > :A_1\norder by "
            "X.A\n, X.A\n desc\n, X.B");
}

// The type a value is bound with: a forced type, else the declared field of that name, else text
// unless the name looks like a date or the request asks for types, when the catalogue decides.
TEST(PlanList, ValuesAreTypedByForcedTypeDeclaredFieldThenDateLikeName) {
  // Field names are matched without regard to case, so s.dtorc and S.DTORC both take the declared
  // date type. The yeq case shows a forced type winning over a declared one: the column is a date,
  // yet a year is bound as an integer.
  struct TCase {
    TQueryParams Params;
    TFieldType BoundAs;
  };
  const TCase cases[] = {
      {{{"fields", "s.dtorc,eq,01/01/2024"}}, TFieldType::ftDateTime},
      {{{"fields", "S.DTORC,eq,01/01/2024"}}, TFieldType::ftDateTime},
      {{{"fields", "PK_ICADORC,eq,1"}}, TFieldType::ftLargeint},
      {{{"fields", "s.dtorc,yeq,2024"}}, TFieldType::ftInteger},
      {{{"fields", "x.codigo,eq,1"}}, TFieldType::ftString},
      {{{"fields", "x.codigo,eq,1"}, {"x-find-data-type", ""}}, TFieldType::ftString},  // none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QueryString(c.Params));
    const TListPlan plan = Plan(NewFuelRefillList(), c.Params);
    // Stops the test here if the count is wrong, since front() on an empty list is undefined.
    ASSERT_EQ(plan.Statement.Bindings.size(), 1u);
    EXPECT_EQ(plan.Statement.Bindings.front().Type, c.BoundAs);
  }
  // A date-like name always asks the catalogue, which needs the lookups' catalogue.
  for (const char* name : {"x.dt_pagamento", "x.DATA", "vigenciaf_atd", "x.timestamp_x"}) {
    SCOPED_TRACE(name);
    // The inner try checks the message and throws the exception on, so that EXPECT_THROW can check
    // its type as well. Without the second throw the macro would report that nothing was thrown.
    EXPECT_THROW(
        {
          try {
            // The value 1 is not a date, yet the expected error is about the connection, so the
            // type has to be looked up before the value is read.
            Plan(NewFuelRefillList(), {{"fields", std::string(name) + ",eq,1"}});
          } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Connection is not defined");
            throw;
          }
        },
        std::runtime_error);
  }
  // Asked once per name and request, without regard to case.
  std::map<std::string, int> asked;
  // The lambda counts into a local map by reference, so the map must outlive the lookups and the
  // plan made with them.
  TPlanLookups lookups = RememberingLookups({}, [&](const std::string& AName) {
    ++asked[AName];
    return TFieldType::ftInteger;
  });
  const TListPlan plan =
      Plan(Plain({"select * from T"}),
           {{"fields", "CODIF,eq,1;codif,ne,2;x.dt,eq,3"}, {"x-find-data-type", ""}}, lookups);
  // The catalogue is asked about the bare column name, so "x.dt" becomes "dt". CODIF and codif
  // share one question, asked in the spelling that came first.
  EXPECT_EQ(asked, (std::map<std::string, int>{{"CODIF", 1}, {"dt", 1}}));
  // The remembered type applies to both spellings, but each parameter keeps the spelling of its
  // own filter, so the second is codif_1.
  ExpectBound(plan.Statement.Bindings, {{"CODIF_0", std::int32_t{1}, TFieldType::ftInteger},
                                        {"codif_1", std::int32_t{2}, TFieldType::ftInteger},
                                        {"dt_2", std::int32_t{3}, TFieldType::ftInteger}});
}

}  // namespace
}  // namespace vorn::test

/*
 * Checks RenderCondition, which turns a filter, the text it compares and a parameter base name
 * into pieces of SQL and the parameters they bind. One test sweeps the conditions by ordinal and
 * holds the placeholders in the text against the parameters carried; the other pins the exact
 * pieces and values of chosen cases. Both build their filters with FieldFilter or Command, which
 * differ in what they pass to Filter, and render them through Render.
 */
#include "Request.Params.Condition.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

using platform::TFieldType;
using C = TCondicaoFiltro;

// The sweep casts the ordinals 0 to 19 to the enum, so a condition with ordinal 20 or above is not
// covered until this number is raised.
constexpr int kConditionCount = 20;

// A filter with the text it compares and its parameters' base name.
struct TCondition {
  TFilter Filter;
  std::string Subject;
  std::string Param;
};

TCondition Filter(std::string ASubject, std::string AFieldId, std::string AParam, C ACondition,
                  std::vector<std::string> AValues) {
  TFilter filter;
  // The emptiness test has to come before AFieldId is moved away on the next line. A field filter
  // is known by its name with an empty id; a command has its id and an empty name.
  filter.FieldName = AFieldId.empty() ? ASubject : "";
  filter.FieldId = std::move(AFieldId);
  filter.Condition = ACondition;
  filter.Filters = std::move(AValues);
  return {std::move(filter), std::move(ASubject), std::move(AParam)};
}

// The base name is fixed so that expected texts can spell out what is derived from it: PKEMP_3 for
// one value, FIRST_VALUE_PKEMP_3 and SECOND_VALUE_PKEMP_3 for an interval, PKEMP_3_0 and PKEMP_3_1
// for a set.
TCondition FieldFilter(C ACondition, std::vector<std::string> AValues) {
  return Filter("E.PKEMP", "", "PKEMP_3", ACondition, std::move(AValues));
}

TCondition Command(std::string ASQL, C ACondition, std::vector<std::string> AValues) {
  return Filter(std::move(ASQL), "7", "COMMAND_0", ACondition, std::move(AValues));
}

TSqlFragment Render(const TCondition& ACondition) {
  return RenderCondition(ACondition.Filter, ACondition.Subject, ACondition.Param);
}

// The names of the ":name" placeholders of the fragment's text, in text order.
std::vector<std::string> Placeholders(const TSqlFragment& AFragment) {
  // The pieces are joined first because they split the text at arbitrary points: a set arrives as
  // " in ( ", ":PKEMP_3_0", ", :PKEMP_3_1" and ")".
  std::string text;
  for (const auto& piece : AFragment.Pieces) text += piece;
  static const std::regex placeholder(R"(:([A-Za-z_$][A-Za-z0-9_$]*))");
  std::vector<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it)
    names.push_back((*it)[1].str());
  return names;
}

std::vector<std::string> ParamNames(const TSqlFragment& AFragment) {
  std::vector<std::string> names;
  for (const auto& param : AFragment.Params) names.push_back(param.Name);
  return names;
}

// The values each condition takes: none and one for IGUAL, two for an interval, three for a set.
std::vector<std::vector<std::string>> ValueSets(C ACondition) {
  switch (TCondicaoFiltroHelper::ValuesNeeded(ACondition)) {
    case 0:
      return ACondition == C::IGUAL ? std::vector<std::vector<std::string>>{{}, {"1"}}
                                    : std::vector<std::vector<std::string>>{{}};
    case 2:
      return {{"1", "2"}};
    // A set is accepted with fewer values, but three make the numbering of its parameters visible:
    // _0, _1 and _2.
    default:
      return {ACondition == C::SEQUENCIA || ACondition == C::SEQUENCIA_NAO
                  ? std::vector<std::string>{"1", "2", "3"}
                  : std::vector<std::string>{"1"}};
  }
}

TEST(RenderCondition, TheTextNamesExactlyTheParametersTheFragmentCarries) {
  for (int ordinal = 0; ordinal < kConditionCount; ++ordinal) {
    const auto condition = static_cast<C>(ordinal);
    for (const auto& values : ValueSets(condition)) {
      // The last command has its "?" inside a subselect, so the closing parenthesis must survive
      // behind whatever replaces the mark.
      for (const TCondition& filter :
           {FieldFilter(condition, values), Command("E.CODIF ?", condition, values),
            Command("exists (select 1 from X where X.A = E.PKEMP and X.B ?)", condition, values)}) {
        SCOPED_TRACE(TCondicaoFiltroHelper::ToCode(condition) + " " + filter.Subject + " with " +
                     std::to_string(values.size()) + " values");
        const TSqlFragment fragment = Render(filter);
        // Both lists keep their order and duplicates, so a swapped, repeated or missing name fails
        // as well as a wrong one.
        EXPECT_EQ(Placeholders(fragment), ParamNames(fragment));
        // With no values given, a parameter may exist only as NULL: IGUAL yields one without a
        // value, while NULO yields none and the loop has nothing to check.
        for (const auto& param : fragment.Params)
          EXPECT_EQ(param.Value.has_value(), !values.empty()) << param.Name;
      }
    }
  }
}

struct TRenderCase {
  TCondition Filter;
  std::vector<std::string> Pieces;
  std::vector<TBoundParam> Params;
};

// Pieces are compared one by one and not joined, so the double blanks and the places where a set
// is split are part of the expectation. Wildcards belong to the bound value, not to the text: "JO"
// under COMECE is bound as "JO%". The month and year conditions bind their value as ftInteger,
// whatever the column holds; the other cases leave the type open.
TEST(RenderCondition, EachConditionCarriesItsValuesAsTheyAreBound) {
  const TRenderCase cases[] = {
      {FieldFilter(C::MAIOR, {"5"}), {" and E.PKEMP > :PKEMP_3"}, {{"PKEMP_3", "5", {}}}},
      // A comparison without a value matches no row: NULL.
      {FieldFilter(C::IGUAL, {}), {" and E.PKEMP = :PKEMP_3"}, {{"PKEMP_3", std::nullopt, {}}}},
      {FieldFilter(C::CONTENHA_NAO, {"SE"}),
       {" and E.PKEMP  not  like :PKEMP_3"},
       {{"PKEMP_3", "%SE%", {}}}},
      {FieldFilter(C::COMECE, {"JO"}), {" and E.PKEMP  like :PKEMP_3"}, {{"PKEMP_3", "JO%", {}}}},
      {FieldFilter(C::TERMINE, {"A"}), {" and E.PKEMP  like :PKEMP_3"}, {{"PKEMP_3", "%A", {}}}},
      {FieldFilter(C::INTERVALO_NAO, {"1", "9"}),
       {" and E.PKEMP  not  between :FIRST_VALUE_PKEMP_3 and :SECOND_VALUE_PKEMP_3"},
       {{"FIRST_VALUE_PKEMP_3", "1", {}}, {"SECOND_VALUE_PKEMP_3", "9", {}}}},
      {FieldFilter(C::SEQUENCIA, {"10", "20"}),
       {" and E.PKEMP  in ( ", ":PKEMP_3_0", ", :PKEMP_3_1", ")"},
       {{"PKEMP_3_0", "10", {}}, {"PKEMP_3_1", "20", {}}}},
      {FieldFilter(C::MES_IGUAL, {"3"}),
       {" and extract(month from E.PKEMP) = :PKEMP_3"},
       {{"PKEMP_3", "3", TFieldType::ftInteger}}},
      {FieldFilter(C::NULO, {}), {" and E.PKEMP is null "}, {}},
      {Command("E.CODIF ?", C::IGUAL, {"123"}),
       {" and E.CODIF  = :COMMAND_0"},
       {{"COMMAND_0", "123", {}}}},
      {Command("E.CODIF ?", C::IGUAL, {}),
       {" and E.CODIF  = :COMMAND_0"},
       {{"COMMAND_0", std::nullopt, {}}}},
      {Command("E.CODIF ?", C::ANO_IGUAL, {"2024"}),
       {" and extract(year from E.CODIF ?) = :COMMAND_0"},
       {{"COMMAND_0", "2024", TFieldType::ftInteger}}},
      {Command("exists (select 1 from X where X.A = E.PKEMP and X.B ?)", C::SEQUENCIA_NAO, {"1"}),
       {" and exists (select 1 from X where X.A = E.PKEMP and X.B   not  in (", ":COMMAND_0_0",
        "))"},
       {{"COMMAND_0_0", "1", {}}}},
      // A command without "?" is a fixed predicate: a missing value has nowhere to go, while a
      // value given to it is still carried, so that binding it fails.
      {Command("E.VADEM > 0", C::IGUAL, {}), {" and E.VADEM > 0"}, {}},
      {Command("E.VADEM > 0", C::IGUAL, {"5"}), {" and E.VADEM > 0"}, {{"COMMAND_0", "5", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TCondicaoFiltroHelper::ToCode(c.Filter.Filter.Condition) + " " + c.Filter.Subject);
    const TSqlFragment fragment = Render(c.Filter);
    EXPECT_EQ(fragment.Pieces, c.Pieces);
    EXPECT_EQ(fragment.Params, c.Params);
  }
}

}  // namespace
}  // namespace vorn::test

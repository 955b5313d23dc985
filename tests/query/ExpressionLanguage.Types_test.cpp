/*
 * Checks the filter conditions and the yes/no type against fixed expectations. The table
 * kConditions drives two tests: one compares ordinal, code, description and negation and reads the
 * code back, the other checks how many values a condition needs. The other two tests feed texts
 * that match no code, or are not exactly "S", and expect a fallback instead of a failure.
 */
#include "ExpressionLanguage.Types.h"
#include "SimNao.Types.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

using C = TCondicaoFiltro;

struct TConditionRow {
  C Condition;
  int Ordinal;
  const char* Code;
  const char* Description;
  bool Negated;
};

// Negated does not follow from the look of a code: "ne" is not negated, while "nnull" is and
// "null" is not. "eeq" is the code of TERMINE, not of an equality.
const TConditionRow kConditions[] = {
    {C::IGUAL, 0, "eq", "Igual", false},
    {C::MAIOR, 1, "gt", "Maior", false},
    {C::MAIOR_IGUAL, 2, "ge", "Maior ou igual", false},
    {C::MENOR, 3, "lt", "Menor", false},
    {C::MENOR_IGUAL, 4, "le", "Menor ou igual", false},
    {C::DIFERENTE, 5, "ne", "Diferente", false},
    {C::INTERVALO, 6, "gap", "Intervalo", false},
    {C::COMECE, 7, "begin", "Que comece", false},
    {C::CONTENHA, 8, "c", "Que contenha", false},
    {C::TERMINE, 9, "eeq", "Que termine", false},
    {C::NAO_NULO, 10, "nnull", "Que não seja nulo", true},
    {C::NULO, 11, "null", "Nulo", false},
    {C::SEQUENCIA, 12, "seq", "Conjunto", false},
    {C::INTERVALO_NAO, 13, "ngap", "Fora do Intervalo", true},
    {C::COMECE_NAO, 14, "nbegin", "Que não comece", true},
    {C::CONTENHA_NAO, 15, "nc", "Que não contenha", true},
    {C::TERMINE_NAO, 16, "neeq", "Que não termine", true},
    {C::SEQUENCIA_NAO, 17, "nseq", "Fora do Conjunto", true},
    {C::MES_IGUAL, 18, "meq", "Mês igual", false},
    {C::ANO_IGUAL, 19, "yeq", "Ano igual", false},
};

TEST(TCondicaoFiltro, EveryConditionHasItsOrdinalCodeDescriptionAndNegation) {
  for (const auto& row : kConditions) {
    SCOPED_TRACE(row.Code);
    EXPECT_EQ(static_cast<int>(row.Condition), row.Ordinal);
    EXPECT_EQ(TCondicaoFiltroHelper::ToCode(row.Condition), row.Code);
    EXPECT_EQ(TCondicaoFiltroHelper::ToDescription(row.Condition), row.Description);
    EXPECT_EQ(TCondicaoFiltroHelper::IsNegated(row.Condition), row.Negated);
    EXPECT_EQ(TCondicaoFiltroHelper::FromCode(row.Code), row.Condition);
  }
}

// ANO_IGUAL is also what "yeq" gives, so the result alone does not tell an unknown code from that
// one.
TEST(TCondicaoFiltro, CodesMatchExactlyAndAnythingElseIsTheLastMember) {
  for (const char* code : {"EQ", " eq", "eq ", "", "xyz", "Gt", "nn ull"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(TCondicaoFiltroHelper::FromCode(code), C::ANO_IGUAL);
  }
}

TEST(TCondicaoFiltro, ValuesNeededByCondition) {
  for (const auto& row : kConditions) {
    SCOPED_TRACE(row.Code);
    // A sequence expects 1 although it may list several values; only the two interval conditions
    // expect 2.
    const int expected =
        row.Condition == C::IGUAL || row.Condition == C::NULO || row.Condition == C::NAO_NULO ? 0
        : row.Condition == C::INTERVALO || row.Condition == C::INTERVALO_NAO                  ? 2
                                                                                              : 1;
    EXPECT_EQ(TCondicaoFiltroHelper::ValuesNeeded(row.Condition), expected);
  }
}

TEST(TSimNao, OnlyUpperCaseSIsYes) {
  EXPECT_EQ(TSimNaoHelper::ToString(TSimNao::Sim), "S");
  EXPECT_EQ(TSimNaoHelper::ToString(TSimNao::Nao), "N");
  EXPECT_EQ(TSimNaoHelper::FromString("S"), TSimNao::Sim);
  // The text is neither trimmed nor folded to upper case, and even "Sim" reads as Nao.
  for (const char* text : {"s", "N", "", " S", "Sim"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(TSimNaoHelper::FromString(text), TSimNao::Nao);
  }
}

}  // namespace
}  // namespace vorn::test

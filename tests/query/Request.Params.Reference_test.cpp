/*
 * Checks which texts IsFieldReference takes as a column and IsOrderingItem takes as one item of a
 * sort. The table of names runs through both functions, which must agree on it, since an item is a
 * reference with an optional direction. The grammar tables are kept apart because blanks and a
 * direction are valid only in an item.
 */
#include "Request.Params.Reference.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::test {
namespace {

struct TReferenceCase {
  std::string Text;
  bool Accepted;
};

// Names the server answers by itself are refused in every spelling and position; names that only
// contain those letters are columns like any other.
const TReferenceCase kReferences[] = {
    {"E.PKEMP", true},
    {"nome", true},
    {"T$1.COL_2$", true},
    {"E.CURRENT_USER_ID", true},
    {"USERNAME", true},
    {"X.ORDB$X", true},
    {"E.TIPO_RDB$", true},
    {"MONTANTE", true},
    {"SEC", true},
    {"X.NEWS", true},
    {"CURRENT_USER", false},
    {"current_user", false},
    {"Current_Role", false},
    {"CURRENT_CONNECTION", false},
    {"CURRENT_TRANSACTION", false},
    {"CURRENT_TIMESTAMP", false},
    {"CURRENT_DATE", false},
    {"CURRENT_TIME", false},
    {"LOCALTIMESTAMP", false},
    {"USER", false},
    {"ROW_COUNT", false},
    {"E.CURRENT_USER", false},
    {"RDB$DB_KEY", false},
    {"E.RDB$DB_KEY", false},
    {"X.RDB$RELATION_NAME", false},
    {"x.rdb$relation_name", false},
    {"RDB$DATABASE.RDB$CHARACTER_SET_NAME", false},
    {"MON$ATTACHMENTS.X", false},
    {"A.MON$USER", false},
    {"SEC$USERS.SEC$USER_NAME", false},
    {"E.sec$user_name", false},
};

TEST(FieldReference, RefusesContextVariablesAndSystemNames) {
  for (const auto& c : kReferences) {
    EXPECT_EQ(IsFieldReference(c.Text), c.Accepted) << c.Text;
    // An ordering item is the same reference, with or without a direction.
    EXPECT_EQ(IsOrderingItem(c.Text), c.Accepted) << c.Text;
    // E.PKEMP is tried here as " E.PKEMP  desc ", so that neither padding nor a direction changes
    // the verdict on the name.
    EXPECT_EQ(IsOrderingItem(" " + c.Text + "  desc "), c.Accepted) << c.Text;
  }
}

// A name starts with an ASCII letter, and at most one dot joins two names: "A.B" passes, while
// "_A" and "A.B.C" do not.
TEST(FieldReference, KeepsItsGrammar) {
  const TReferenceCase cases[] = {
      {"A.B", true},   {"A_1.B$", true}, {"", false},     {"A.", false},    {".B", false},
      {"A..B", false}, {"A.B.C", false}, {"1A", false},   {"_A", false},    {"A B", false},
      {"A-B", false},  {"Ç", false},     {"A.B)", false}, {"\"A\"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFieldReference(c.Text), c.Accepted) << c.Text;
  // A lone "desc" passes as a column name without a direction. Tabs count as blanks but a newline
  // does not, so "A.B\n" fails.
  const TReferenceCase items[] = {
      {"A.B", true},        {"A.B desc", true},        {"\tA.B\tASC\t", true},
      {"A.B  Desc", true},  {"A.B descending", false}, {"A.B asc desc", false},
      {"A.B\ndesc", false}, {"A.B\n", false},          {"", false},
      {"desc", true},       {"A.B nulls", false},
  };
  for (const auto& c : items) EXPECT_EQ(IsOrderingItem(c.Text), c.Accepted) << c.Text;
}

}  // namespace
}  // namespace vorn::test

/*
 * Checks the functions that work on SQL text and character sets, with no database involved. Marker
 * search, table lookup and script splitting share one rule: what stands inside literals and
 * comments does not count. The shared marker lists are tested for two things, that they belong to
 * the exact text and prefix asked for, and that long texts are not kept. The rest covers the ROWS
 * clause and the conversion between UTF-8 and single-byte text.
 */
#include "Db.Charset.h"
#include "Db.Error.h"
#include "Db.SqlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::test {
namespace {

using namespace vorn::platform;

TEST(SqlMarkers, OnlyMarkersInCodeCount) {
  // Each occurrence gives an entry, with repeats and case preserved. A name may contain digits and
  // $ but not start with them, so :c$2 counts while :1 and :$no do not. A doubled quote does not
  // end a literal, and an unterminated literal or comment runs to the end of the text.
  const struct {
    std::string Text;
    std::vector<std::string> Expected;
  } cases[] = {
      {"select * from T where A = :Alpha and B = :beta", {"Alpha", "beta"}},
      {"where A = :x or B = :X or C = :x", {"x", "X", "x"}},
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
    std::vector<std::string> names;
    for (const auto& marker : FindSqlMarkers(c.Text, ':')) names.push_back(marker.Name);
    EXPECT_EQ(names, c.Expected) << c.Text;
  }
}

TEST(SqlFetchWindow, TheWindowBecomesAFirebirdRowsClause) {
  struct TCase {
    int RecsMax, RecsSkip;
    std::string Clause;
  };
  // ROWS counts from 1 and includes both ends: skipping 20 and taking 10 gives 21 TO 30. A maximum
  // of -1 means no limit, while 0 is a real limit that returns nothing. Skipping without a limit
  // still needs an upper bound, so the largest 64-bit integer is used. The last case overflows if
  // the sum is done in 32 bits.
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
    EXPECT_EQ(FetchWindowClause(c.RecsSkip, c.RecsMax), c.Clause) << c.RecsMax << "," << c.RecsSkip;
  }
}

TEST(SqlFirstTable, TheFirstTableAfterATopLevelFrom) {
  // A from inside parentheses, a literal, a comment or a longer word such as FROMAGE is passed
  // over. The name comes back in upper case, or empty when there is no from.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"select A from DESFOR_AUT_APP where 1 = 0", "DESFOR_AUT_APP"},
      {"select (select max(X) from OTHER) as M, A\nFROM desfor D", "DESFOR"},
      {"select 'from NOPE' as S -- from NOPE2\n from REAL1", "REAL1"},
      {"select A.FROMAGE from T", "T"},
      {"select 1", ""},
  };
  for (const auto& [text, table] : cases) EXPECT_EQ(FirstTableAfterFrom(text), table) << text;
}

TEST(SqlScript, StatementsSplitAtTheTerminatorOutsideLiteralsAndComments) {
  const auto statements = SplitSqlScript(R"(
    SET SQL DIALECT 3;
    create table A (S varchar(5) default ';');  -- a comment; with a semicolon
    /* block; comment */
    insert into A values ('x;y');
    COMMIT WORK;
    set term ^ ;
    create trigger T for A before insert as begin new.S = 'a;b'; end^
    set term ; ^
    select 1 from rdb$database
  )");
  // The dialect, commit and set term lines are consumed by the splitter and not returned. The last
  // statement counts although no terminator follows it.
  ASSERT_EQ(statements.size(), 4u);
  EXPECT_EQ(statements[0], "create table A (S varchar(5) default ';')");
  // Compared by its ending because the comments before the insert stay part of the statement.
  EXPECT_TRUE(statements[1].ends_with("insert into A values ('x;y')")) << statements[1];
  EXPECT_EQ(statements[2], "create trigger T for A before insert as begin new.S = 'a;b'; end");
  EXPECT_EQ(statements[3], "select 1 from rdb$database");
}

// Shared markers belong to their own text and prefix: texts of one length, texts that differ in
// one character or only in the prefix asked for, and texts asked again after the cache was
// filled past its bound.
TEST(SqlMarkers, SharedMarkersAreThoseOfTheirOwnTextAndPrefix) {
  // Writes a marker as name@position, where the position is the zero-based offset of the prefix
  // character: in "select :A" that is 7.
  const auto names = [](const TSqlMarkers& AMarkers) {
    std::vector<std::string> result;
    for (const auto& marker : *AMarkers)
      result.push_back(marker.Name + "@" + std::to_string(marker.Pos));
    return result;
  };
  const struct {
    std::string Text;
    char Prefix;
    std::vector<std::string> Expected;
  } cases[] = {
      {"select :A, !B from T", ':', {"A@7"}},         {"select :A, !B from T", '!', {"B@11"}},
      {"select :B, !A from T", ':', {"B@7"}},         {"select ':A', :B from T", ':', {"B@13"}},
      {"select :A, :B from T", ':', {"A@7", "B@11"}}, {"select 1 /* :A */ from T", ':', {}},
  };
  // The first round ends by pushing 3000 other texts through the cache. The second asks for the
  // same cases again and must get the same answers, whether or not their entries are still there.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases)
      EXPECT_EQ(names(SharedSqlMarkers(c.Text, c.Prefix)), c.Expected) << c.Text << " " << c.Prefix;
    for (int i = 0; i < 3000; ++i) SharedSqlMarkers("select :P" + std::to_string(i), ':');
  }
}

// A statement text of thousands of list entries is read, not kept: every request would leave
// one behind until the cache is full.
TEST(SqlMarkers, LongTextsAreReadForTheirCallerAlone) {
  std::string text = "select * from T\nwhere 1 = 1";
  for (int i = 0; i < 2000; ++i) text += "\n and A <> :A_" + std::to_string(i);
  const auto markers = SharedSqlMarkers(text, ':');
  // Compares the handles, not the contents: two reads of the long text give two separate lists,
  // while the short text below gives the same one twice.
  EXPECT_NE(markers, SharedSqlMarkers(text, ':'));
  ASSERT_EQ(markers->size(), 2000u);
  EXPECT_EQ(markers->back().Name, "A_1999");
  EXPECT_EQ(markers->back().Pos, text.rfind(":A_1999"));

  const std::string designed = "select * from T\nwhere A = :A";
  EXPECT_EQ(SharedSqlMarkers(designed, ':'), SharedSqlMarkers(designed, ':'));
}

TEST(Charset, Win1252TextConvertsBothWaysAndRefusesWhatItCannotHold) {
  const auto win = TCharset::FromName("win1252");
  const std::string utf8 = "Ação € “ok” Œ";
  // A hex escape in C++ takes in every hex digit that follows, so each one here is followed by a
  // backslash, a space, a letter outside a to f or the end of the string.
  const std::string bytes = "A\xE7\xE3o \x80 \x93ok\x94 \x8C";
  EXPECT_EQ(win.FromUtf8(utf8), bytes);
  EXPECT_EQ(win.ToUtf8(bytes), utf8);
  EXPECT_THROW(win.FromUtf8("snow ☃"), EDatabaseError);
  // C3 announces a two-byte character whose second byte is missing.
  EXPECT_THROW(win.FromUtf8("bad \xC3"), EDatabaseError);

  // Columns without a character set may hold either; bytes that are not UTF-8 read as 1252.
  const auto none = TCharset::FromName("");
  EXPECT_EQ(none.ToUtf8("Ação"), "Ação");
  EXPECT_EQ(none.ToUtf8("A\xE7\xE3o"), "Ação");
  EXPECT_EQ(TCharset::FromName("utf8").Id(), 4u);
  // An unknown name is an error and does not fall back to the handling of columns without a
  // character set.
  EXPECT_THROW(TCharset::FromName("KOI8R"), EDatabaseError);
}

}  // namespace
}  // namespace vorn::test

/*
 * Runs SQL against a Firebird database and checks how values, parameters, declared fields and
 * master-detail links come through TCursor, and what Execute counts or refuses. Each test first
 * creates its own tables through Bed, then works on the fixture's Connection, reading rows with
 * Open or a TCursor built from a TCursorSpec. Counts taken with Bed->Scalar are read apart from
 * that Connection, so they show only what was committed. No test drops its tables, and no two
 * tests share a table name.
 */
#include "Db.Catalogue.h"
#include "Db.Error.h"
#include "DbFixture.h"

#include <cmath>
#include <optional>

namespace vorn::test {
namespace {

using namespace vorn::platform;

using TCursorRun = DbTest;

// Sets only the name and the type; the rest of the definition, such as the size, keeps its
// defaults.
TFieldDef Def(const char* AName, TFieldType AType) {
  TFieldDef def;
  def.Name = AName;
  def.DataType = AType;
  return def;
}

// Reads from the row the cursor stands on, not from the first, and leaves the cursor at its end.
// The first column must hold a 32-bit integer in every row read: std::get throws on a null or
// another type. A named cursor has to be passed with std::move.
std::vector<std::int32_t> Column0(TCursor&& ACursor) {
  std::vector<std::int32_t> seen;
  for (; !ACursor.Eof(); ACursor.Next()) seen.push_back(std::get<std::int32_t>(ACursor.Value(0)));
  return seen;
}

// The literals are picked to expose lossy conversions. B is 2^53 + 1, which a double would turn
// into 9007199254740992; OCT and BIN contain a zero byte; TM and TS carry a fourth decimal of a
// second. The second row sets only ID, to read every other type as null.
TEST_F(TCursorRun, EveryColumnTypeReadsBackAsItsValue) {
  Bed->Exec(kYear, R"(
    create table ALLTYPES (
      ID integer not null primary key, S smallint, B bigint, N numeric(14,2), N4 numeric(18,4),
      D double precision, F float, DT date, TM time, TS timestamp, OK boolean,
      FIX char(6), VC varchar(40), MEMO blob sub_type 1, BIN blob sub_type 0,
      OCT varchar(4) character set octets);
    insert into ALLTYPES values (1, -7, 9007199254740993, 12345.67, -0.0001, 2.5, 0.5,
      '2024-02-29', '23:59:58.1234', '2024-12-31 13:14:15.6789', true,
      'ab', 'Ação çé €', 'Memória ' || 'longa', x'00FF10', x'41004243');
    insert into ALLTYPES (ID) values (2);
  )");
  auto query = Open("select * from ALLTYPES order by ID");
  ASSERT_FALSE(query.Eof());
  const auto v = [&](const char* AName) { return query.FieldValue(AName); };
  EXPECT_EQ(v("ID"), TValue{std::int32_t{1}});
  EXPECT_EQ(v("S"), TValue{std::int32_t{-7}});
  EXPECT_EQ(v("B"), TValue{std::int64_t{9007199254740993}});
  EXPECT_DOUBLE_EQ(std::get<double>(v("N")), 12345.67);
  EXPECT_DOUBLE_EQ(std::get<double>(v("N4")), -0.0001);
  EXPECT_DOUBLE_EQ(std::get<double>(v("D")), 2.5);
  EXPECT_DOUBLE_EQ(std::get<double>(v("F")), 0.5);
  // The inner parentheses keep the commas of the braces from splitting the macro's arguments.
  EXPECT_EQ(v("DT"), TValue{(TDate{2024, 2, 29})});
  // The server keeps ten-thousandths of a second and the value milliseconds, cut rather than
  // rounded: .1234 gives 123, and .6789 below gives 678, not 679.
  EXPECT_EQ(v("TM"), TValue{(TTime{23, 59, 58, 123})});
  EXPECT_EQ(v("TS"), TValue{(TDateTime{{2024, 12, 31}, {13, 14, 15, 678}})});
  EXPECT_EQ(v("OK"), TValue{true});
  EXPECT_EQ(v("FIX"), TValue{std::string("ab")});  // char(6) comes trimmed
  EXPECT_EQ(v("VC"), TValue{std::string("Ação çé €")});
  EXPECT_EQ(v("MEMO"), TValue{std::string("Memória longa")});
  // The explicit length is needed because a string built from the bare literal would end at its
  // first zero byte, here before any content.
  EXPECT_EQ(v("BIN"), TValue{(TBytes{std::string("\x00\xFF\x10", 3)})});
  EXPECT_EQ(v("OCT"), TValue{(TBytes{std::string("A\0BC", 4)})});

  // The described type is separate from the type of the value: N is described as ftFMTBcd although
  // its value was read above as a double.
  const std::vector<std::pair<const char*, TFieldType>> types{
      {"S", TFieldType::ftSmallint},   {"B", TFieldType::ftLargeint},
      {"N", TFieldType::ftFMTBcd},     {"DT", TFieldType::ftDate},
      {"TS", TFieldType::ftTimeStamp}, {"FIX", TFieldType::ftFixedChar},
      {"VC", TFieldType::ftString},    {"MEMO", TFieldType::ftMemo},
      {"BIN", TFieldType::ftBlob}};
  for (const auto& [name, type] : types)
    EXPECT_EQ(query.Field(query.FieldIndex(name)).DataType, type) << name;
  EXPECT_EQ(query.Field(query.FieldIndex("VC")).Size, 40);

  query.Next();
  ASSERT_FALSE(query.Eof());
  // Starts at 1 because column 0 is ID, the only one filled in the second row.
  for (int i = 1; i < query.FieldCount(); ++i) EXPECT_TRUE(IsNull(query.Value(i))) << i;
  query.Next();
  EXPECT_TRUE(query.Eof());
  // Moving past the last row does not count as a record, so RecNo stays at 2.
  EXPECT_EQ(query.RecNo(), 2);
}

TEST_F(TCursorRun, ValuesBoundAsParametersRoundTrip) {
  Bed->Exec(kYear, R"(create table RT (ID integer, N numeric(14,2), DT date, TS timestamp,
    TM time, OK boolean, VC varchar(30), MEMO blob sub_type 1, BIN blob sub_type 0))");
  // Bound types need not match the columns: ID goes in as 64 bits and comes back as the column's
  // 32. MEMO exceeds 65535 bytes, the most a single blob segment can hold. The order of the
  // bindings matters, as entry 6, counted from 0, is replaced further down to give VC another
  // text.
  TStatement insert{"insert into RT values (:ID, :N, :DT, :TS, :TM, :OK, :VC, :MEMO, :BIN)",
                    {{"ID", std::int64_t{5}, TFieldType::ftLargeint},
                     {"N", 10.25, TFieldType::ftFloat},
                     {"DT", TDate{1999, 1, 2}, TFieldType::ftDate},
                     {"TS", TDateTime{{2001, 2, 3}, {4, 5, 6, 789}}, TFieldType::ftDateTime},
                     {"TM", TTime{7, 8, 9, 10}, TFieldType::ftTime},
                     {"OK", false, TFieldType::ftBoolean},
                     {"VC", std::string("Pão – “aspas”"), TFieldType::ftString},
                     {"MEMO", std::string(70000, 'x') + "é", TFieldType::ftMemo},
                     {"BIN", TBytes{std::string("\0\1\2", 3)}, TFieldType::ftBlob}}};
  EXPECT_EQ(Execute(Connection, insert), 1);

  auto query = Open("select * from RT");
  EXPECT_EQ(query.FieldValue("ID"), TValue{std::int32_t{5}});
  EXPECT_DOUBLE_EQ(std::get<double>(query.FieldValue("N")), 10.25);
  EXPECT_EQ(query.FieldValue("DT"), TValue{(TDate{1999, 1, 2})});
  EXPECT_EQ(query.FieldValue("TS"), TValue{(TDateTime{{2001, 2, 3}, {4, 5, 6, 789}})});
  EXPECT_EQ(query.FieldValue("TM"), TValue{(TTime{7, 8, 9, 10})});
  EXPECT_EQ(query.FieldValue("OK"), TValue{false});
  EXPECT_EQ(query.FieldValue("VC"), TValue{std::string("Pão – “aspas”")});
  EXPECT_EQ(query.FieldValue("MEMO"), TValue{std::string(70000, 'x') + "é"});
  EXPECT_EQ(query.FieldValue("BIN"), TValue{(TBytes{std::string("\0\1\2", 3)})});

  // Text the connection's character set cannot hold is refused, not stored mangled.
  insert.Bindings[6].Value = std::string("emoji 😀");
  EXPECT_THROW(Execute(Connection, insert), EDatabaseError);
}

// The declared list decides which columns exist, their order and the spelling of their names; the
// match with the result ignores case, so "valor" finds VALOR. Conversion follows the declared
// type: the integer 7 becomes "7", the char(10) loses its padding and the timestamp keeps only its
// date.
TEST_F(TCursorRun, DeclaredFieldsAloneAppearConvertedToTheirTypes) {
  Bed->Exec(kYear, R"(create table DECL (ID integer, VALOR numeric(14,2), NOME char(10),
    DIA timestamp, EXTRA integer);
    insert into DECL values (7, 1234.5, 'Zé', '2024-05-06 07:08:09', 1))");
  TCursorSpec spec{"qryDecl",
                   {"select * from DECL", {}},
                   {Def("valor", TFieldType::ftFloat), Def("ID", TFieldType::ftString),
                    Def("NOME", TFieldType::ftString), Def("DIA", TFieldType::ftDate)},
                   {}};
  TCursor query(Connection, spec);
  ASSERT_EQ(query.FieldCount(), 4);
  EXPECT_EQ(query.Field(0).Name, "valor");
  EXPECT_EQ(query.FieldIndex("EXTRA"), -1);
  EXPECT_EQ(query.Value(0), TValue{1234.5});
  EXPECT_EQ(query.Value(1), TValue{std::string("7")});
  EXPECT_EQ(query.Value(2), TValue{std::string("Zé")});
  EXPECT_EQ(query.Value(3), TValue{(TDate{2024, 5, 6})});

  spec.Fields = {Def("NOPE", TFieldType::ftString)};
  // A declared field that the result lacks fails while the cursor is being made, before any value
  // is asked for.
  EXPECT_THROW((TCursor{Connection, spec}), EDatabaseError);
}

TEST_F(TCursorRun, ParametersAndTheWindowInTheTextShapeWhatRuns) {
  // The block has semicolons of its own, so the script switches its terminator to ^ around it. It
  // fills N with 1 to 10, tagged odd or even.
  Bed->Exec(kYear, R"(create table NUMS (N integer, TAG varchar(10));
    set term ^ ;
    execute block as declare i integer = 1; begin
      while (i <= 10) do begin insert into NUMS values (:i, iif(mod(:i, 2) = 0, 'even', 'odd'));
      i = i + 1; end end^
    set term ; ^)");
  // The text holds two traps for the parameter scan: a quoted literal that looks like a marker,
  // and TAG appearing twice but bound once. With LOW = 2 the rows are 3 to 10, so ROWS 2 TO 4
  // gives 4, 5, 6; with the even tag they are 4, 6, 8, 10, and ROWS 3 keeps the first three.
  const std::string select =
      "select N, ':notaparam' as LIT from NUMS\n"
      "where (TAG = :TAG or :TAG is null) and N > :LOW\n"
      "order by N";
  const TBinding low{"LOW", std::int32_t{2}, TFieldType::ftInteger};
  // TAG not bound: null, so the condition lets every row through.
  EXPECT_EQ(Column0(Open(select + "\nROWS 2 TO 4", {low})), (std::vector<std::int32_t>{4, 5, 6}));

  auto query = Open(select + "\nROWS 3", {low, {"tag", std::string("even"), TFieldType::ftString}});
  EXPECT_EQ(query.FieldValue("LIT"), TValue{std::string(":notaparam")});
  // Reading LIT did not move the cursor, so the first row is still included.
  EXPECT_EQ(Column0(std::move(query)), (std::vector<std::int32_t>{4, 6, 8}));

  // A value for a parameter the text does not have is an error, not a value dropped.
  try {
    Open(select, {low, {"HIGH", std::int32_t{9}, TFieldType::ftInteger}});
    ADD_FAILURE() << "a binding without its marker ran";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Parameter 'HIGH' not found");
  }
}

TEST_F(TCursorRun, DetailsFollowTheMastersCurrentRow) {
  Bed->Exec(kYear, R"(create table M (PKEMP integer, NOME varchar(10));
    create table D (PKEMP integer, ITEM integer);
    insert into M values (1, 'um'); insert into M values (2, 'dois'); insert into M values (3, 'tres');
    insert into D values (1, 10); insert into D values (1, 11); insert into D values (3, 30))");
  TCursorSpec spec{"qryEmpenho", {"select * from M order by PKEMP", {}}, {}, {}};
  spec.Details.push_back(
      {{"qryLiquidacoes", {"select ITEM from D where PKEMP = :PKEMP order by ITEM", {}}, {}, {}},
       {"PKEMP"},
       {"PKEMP"}});
  std::vector<std::vector<std::int32_t>> items;
  for (TCursor master(Connection, spec); !master.Eof(); master.Next()) {
    ASSERT_EQ(master.DetailCount(), 1);
    auto& detail = master.Detail(0);
    EXPECT_EQ(detail.Name(), "qryLiquidacoes");
    // Added before the detail is read, so that master 2, which has no details, still leaves an
    // empty list in the result.
    items.emplace_back();
    for (; !detail.Eof(); detail.Next())
      items.back().push_back(std::get<std::int32_t>(detail.Value(0)));
  }
  EXPECT_EQ(items, (std::vector<std::vector<std::int32_t>>{{10, 11}, {}, {30}}));

  // A master without rows gives its details nulls: they run, and show no rows.
  auto empty = spec;
  empty.Statement.Text = "select * from M where PKEMP < 0";
  TCursor none(Connection, empty);
  EXPECT_TRUE(none.Eof());
  EXPECT_TRUE(none.Detail(0).Eof());
  EXPECT_EQ(none.Detail(0).FieldCount(), 1);

  // Closing the connection closes what is open on it.
  TCursor master(Connection, spec);
  ASSERT_FALSE(master.Detail(0).Eof());
  Connection.Close();
  EXPECT_TRUE(master.Eof());
  EXPECT_TRUE(master.Detail(0).Eof());

  // A link naming what neither side has fails when the cursor is made.
  const struct {
    const char* Name;
    std::vector<std::string> MasterFields, DetailParams;
  } broken[] = {{"no such master field", {"NOPE"}, {"PKEMP"}},
                {"no such detail parameter", {"PKEMP"}, {"NOPE"}},
                {"unpaired", {"PKEMP", "NOME"}, {"PKEMP"}}};
  for (const auto& b : broken) {
    // Works on a copy, so each case breaks a link that is otherwise valid.
    auto linked = spec;
    linked.Details[0].MasterFields = b.MasterFields;
    linked.Details[0].DetailParams = b.DetailParams;
    EXPECT_THROW((TCursor{Connection, linked}), EDatabaseError) << b.Name;
  }
}

// The generic insert's part of the database layer: what the catalogue generates, and a row the
// database rejects inside the caller's transaction.
TEST_F(TCursorRun, IdentityColumnsAndARejectedRowInTheCallersTransaction) {
  Bed->Exec(kYear, R"(create table AUT (ID integer generated by default as identity primary key,
    CPF varchar(11) not null unique, NOME varchar(30) default 'sem nome', ATIVO char(1)))");
  // The table name is matched without regard to case, and an unknown table gives an empty list,
  // not an error.
  EXPECT_EQ(IdentityColumns(Connection, "aut"), (std::vector<std::string>{"ID"}));
  EXPECT_TRUE(IdentityColumns(Connection, "DESFOR").empty());
  EXPECT_TRUE(IdentityColumns(Connection, "NO_SUCH_TABLE").empty());

  const auto insert = [&](const char* ACpf) {
    return Execute(Connection, {"insert into AUT (CPF) values (:CPF)",
                                {{"CPF", std::string(ACpf), TFieldType::ftString}}});
  };
  EXPECT_EQ(insert("111"), 1);  // in a transaction of its own, committed
  EXPECT_EQ(Bed->Scalar(kYear, "select count(*) from AUT"), TValue{std::int64_t{1}});

  // A rejected row raises the database's own message; a transaction the caller holds stays open.
  Connection.StartTransaction();
  // Gives the transaction work of its own before the rejected row; the rollback must remove it,
  // which the final count of 1 confirms.
  insert("333");
  try {
    insert("111");
    FAIL() << "duplicate accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("UNIQUE"), std::string::npos) << e.what();
    EXPECT_NE(e.Code, 0);
    EXPECT_FALSE(e.ConnectionBroken);
  }
  EXPECT_TRUE(Connection.InTransaction());
  Connection.Rollback();
  EXPECT_EQ(Bed->Scalar(kYear, "select count(*) from AUT"), TValue{std::int64_t{1}});
}

// Both cursors use the same text, and the second opens while the first is still open. A Firebird
// statement has one open cursor at a time, so sharing a prepared statement here would mix up their
// positions.
TEST_F(TCursorRun, AStatementOpenTwiceAtOnceRunsOnItsOwn) {
  Bed->Exec(kYear,
            "create table T2 (N integer); insert into T2 values (1); insert into T2 values (2)");
  auto first = Open("select N from T2 order by N");
  auto second = Open("select N from T2 order by N");
  first.Next();
  EXPECT_EQ(first.Value(0), TValue{std::int32_t{2}});
  EXPECT_EQ(second.Value(0), TValue{std::int32_t{1}});
  second.Next();
  second.Next();
  EXPECT_TRUE(second.Eof());
}

// A text longer than the parameter the server describes for it (the length of the column it is
// compared with) is compared as it is; where it is stored, it still does not fit.
TEST_F(TCursorRun, TextLongerThanItsColumnIsComparedAsItIs) {
  // Cutting a value to the column's length would change the answers: 'ABCDE' cut to 'ABCD' would
  // equal row 1. In the between case, SQL ignores trailing blanks when comparing, so only the X
  // after the 40 spaces puts the lower bound above 'ABCD' and leaves row 1 out.
  Bed->Exec(kYear, R"(create table SHORT (ID integer, CODE varchar(4), FIX char(2),
    OCT varchar(2) character set octets);
    insert into SHORT values (1, 'ABCD', 'AB', x'0102');
    insert into SHORT values (2, 'ABC', 'A', null))");
  std::string cedillas;
  for (int i = 0; i < 200; ++i) cedillas += "Ç";
  const struct {
    std::string Where;
    TValue Value;
    std::vector<std::int32_t> Ids;
  } cases[] = {
      {"CODE = :V", std::string("ABCDE"), {}},
      {"CODE <> :V", std::string("ABCDE"), {1, 2}},
      {"CODE < :V", std::string("ABCDE"), {1, 2}},
      {"CODE like :V", std::string("ABCD%"), {1}},
      {"CODE not like :V", std::string("%ABCD%"), {2}},
      {"CODE in (:V, 'ABC')", std::string("ABCDEFGH"), {2}},
      {"CODE between :V and 'ABCE'", std::string("ABCD") + std::string(40, ' ') + "X", {}},
      {"FIX = :V", std::string("ABC"), {}},
      {"FIX <> :V", std::string("ABC"), {1, 2}},
      {"OCT = :V", TBytes{std::string("\1\2\3")}, {}},
      // 400 bytes as UTF-8, 200 in the connection's character set.
      {"CODE = :V", cedillas, {}},
      {"CODE = :V", std::string(32000, 'A'), {}},
      // The same statement with a value that fits runs as written.
      {"CODE = :V", std::string("ABC"), {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    EXPECT_EQ(Column0(Open("select ID from SHORT where " + c.Where + "\norder by ID",
                           {{"V", c.Value, TFieldType::ftString}})),
              c.Ids);
  }

  const TBindings tooLong{{"V", std::string("ABCDE"), TFieldType::ftString}};
  // With the value cut to four characters this would match row 1 and change its ID to 11.
  EXPECT_EQ(Execute(Connection, {"update SHORT set ID = ID + 10 where CODE = :V", tooLong}), 0);
  EXPECT_THROW(Execute(Connection, {"insert into SHORT (ID, CODE) values (3, :V)", tooLong}),
               EDatabaseError);
  EXPECT_EQ(Bed->Scalar(kYear, "select count(*) from SHORT"), TValue{std::int64_t{2}});
}

}  // namespace
}  // namespace vorn::test

/*
 * Runs TQuery against a real Firebird database and checks both what it reads and what it writes.
 * Each test creates its own tables through Bed, then works on them with queries over the fixture's
 * Connection. Values travel as TValue variants, so a comparison checks the type held as well as
 * the content. The tests cover reading, binding, declared fields, macros with the fetch window,
 * master-detail links, cached inserts and two cursors on one text. Without a configured server the
 * fixture skips them.
 */
#include "Db.Error.h"
#include "DbFixture.h"

#include <cmath>

namespace vorn::test {
namespace {

using namespace vorn::platform;

using TQueryRun = DbTest;

// Row 1 fills every column and row 2 only the key, so one select checks the values first and the
// nulls after.
TEST_F(TQueryRun, EveryColumnTypeReadsBackAsItsValue) {
  Bed->Exec(KYear, R"(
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
  auto Query = OpenQuery({"select * from ALLTYPES order by ID"});
  ASSERT_FALSE(Query->Eof());
  const auto V = [&](const char* AName) { return Query->FieldValue(AName); };
  EXPECT_EQ(V("ID"), TValue{std::int32_t{1}});
  EXPECT_EQ(V("S"), TValue{std::int32_t{-7}});
  // 9007199254740993 is 2^53 + 1, which a double cannot hold. The comparison fails if the value
  // passes through floating point on its way.
  EXPECT_EQ(V("B"), TValue{std::int64_t{9007199254740993}});
  EXPECT_DOUBLE_EQ(std::get<double>(V("N")), 12345.67);
  EXPECT_DOUBLE_EQ(std::get<double>(V("N4")), -0.0001);
  EXPECT_DOUBLE_EQ(std::get<double>(V("D")), 2.5);
  EXPECT_DOUBLE_EQ(std::get<double>(V("F")), 0.5);
  EXPECT_EQ(V("DT"), TValue{(TDate{2024, 2, 29})});
  // The column stores ten-thousandths of a second and TTime only milliseconds: .1234 becomes 123.
  // The timestamp below shows that the rest is cut, not rounded, as .6789 becomes 678 and not 679.
  EXPECT_EQ(V("TM"), TValue{(TTime{23, 59, 58, 123})});
  EXPECT_EQ(V("TS"), TValue{(TDateTime{{2024, 12, 31}, {13, 14, 15, 678}})});
  EXPECT_EQ(V("OK"), TValue{true});
  EXPECT_EQ(V("FIX"), TValue{std::string("ab")});  // char(6) comes trimmed
  EXPECT_EQ(V("VC"), TValue{std::string("Ação çé €")});
  EXPECT_EQ(V("MEMO"), TValue{std::string("Memória longa")});
  // The explicit length is needed because the bytes start with a zero. Built from the pointer
  // alone, the string would end there and be empty. The same holds for the zero inside OCT.
  EXPECT_EQ(V("BIN"), TValue{(TBytes{std::string("\x00\xFF\x10", 3)})});
  EXPECT_EQ(V("OCT"), TValue{(TBytes{std::string("A\0BC", 4)})});

  // The reported type follows the declared column, not the variant that carries the value: N is
  // ftFMTBcd here although its value was read as a double above.
  const std::vector<std::pair<const char*, TFieldType>> Types{
      {"S", TFieldType::ftSmallint},   {"B", TFieldType::ftLargeint},
      {"N", TFieldType::ftFMTBcd},     {"DT", TFieldType::ftDate},
      {"TS", TFieldType::ftTimeStamp}, {"FIX", TFieldType::ftFixedChar},
      {"VC", TFieldType::ftString},    {"MEMO", TFieldType::ftMemo},
      {"BIN", TFieldType::ftBlob}};
  for (const auto& [Name, Type] : Types)
    EXPECT_EQ(Query->Field(Query->FieldIndex(Name)).DataType, Type) << Name;
  EXPECT_EQ(Query->Field(Query->FieldIndex("VC")).Size, 40);

  Query->Next();
  ASSERT_FALSE(Query->Eof());
  // Starts at 1 because column 0 is ID, the one column the second row fills.
  for (int I = 1; I < Query->FieldCount(); ++I) EXPECT_TRUE(IsNull(Query->Value(I))) << I;
  Query->Next();
  EXPECT_TRUE(Query->Eof());
  // Moving past the last row does not count as a record, so RecNo stays at 2.
  EXPECT_EQ(Query->RecNo(), 2);
}

TEST_F(TQueryRun, ValuesBoundAsParametersRoundTrip) {
  Bed->Exec(KYear, R"(create table RT (ID integer, N numeric(14,2), DT date, TS timestamp,
    TM time, OK boolean, VC varchar(30), MEMO blob sub_type 1, BIN blob sub_type 0))");
  TQuery Insert;
  Insert.Connection(&Connection)
      .SQL({"insert into RT values (:ID, :N, :DT, :TS, :TM, :OK, :VC, :MEMO, :BIN)"});
  // The bound type need not match the column: ID goes in as 64 bits and reads back as the 32-bit
  // integer of its column. MEMO is over 70,000 bytes, more than a 16-bit length can express, so it
  // cannot be written as a single blob segment. BIN starts with a zero byte, hence its explicit
  // length.
  Insert.SetParam("ID", std::int64_t{5}, TFieldType::ftLargeint)
      .SetParam("N", 10.25, TFieldType::ftFloat)
      .SetParam("DT", TDate{1999, 1, 2}, TFieldType::ftDate)
      .SetParam("TS", TDateTime{{2001, 2, 3}, {4, 5, 6, 789}}, TFieldType::ftDateTime)
      .SetParam("TM", TTime{7, 8, 9, 10}, TFieldType::ftTime)
      .SetParam("OK", false, TFieldType::ftBoolean)
      .SetParam("VC", std::string("Pão – “aspas”"), TFieldType::ftString)
      .SetParam("MEMO", std::string(70000, 'x') + "é", TFieldType::ftMemo)
      .SetParam("BIN", TBytes{std::string("\0\1\2", 3)}, TFieldType::ftBlob);
  Insert.ExecSQL();
  EXPECT_EQ(Insert.RowsAffected(), 1);

  auto Query = OpenQuery({"select * from RT"});
  EXPECT_EQ(Query->FieldValue("ID"), TValue{std::int32_t{5}});
  EXPECT_DOUBLE_EQ(std::get<double>(Query->FieldValue("N")), 10.25);
  EXPECT_EQ(Query->FieldValue("DT"), TValue{(TDate{1999, 1, 2})});
  EXPECT_EQ(Query->FieldValue("TS"), TValue{(TDateTime{{2001, 2, 3}, {4, 5, 6, 789}})});
  EXPECT_EQ(Query->FieldValue("TM"), TValue{(TTime{7, 8, 9, 10})});
  EXPECT_EQ(Query->FieldValue("OK"), TValue{false});
  EXPECT_EQ(Query->FieldValue("VC"), TValue{std::string("Pão – “aspas”")});
  EXPECT_EQ(Query->FieldValue("MEMO"), TValue{std::string(70000, 'x') + "é"});
  EXPECT_EQ(Query->FieldValue("BIN"), TValue{(TBytes{std::string("\0\1\2", 3)})});

  // Text the connection's character set cannot hold is refused, not stored mangled.
  Insert.SetParam("VC", std::string("emoji 😀"), TFieldType::ftString);
  // Only VC was replaced and the other parameters keep their values. RT has no key or unique
  // column, so repeating the row is no reason to fail and the error must come from the text.
  EXPECT_THROW(Insert.ExecSQL(), EDatabaseError);
}

// Once fields are declared, they alone make up the result, in the order of declaration and not of
// the select list. Their names match the columns without regard to case, and each value is
// converted from the column's type to the declared one.
TEST_F(TQueryRun, DeclaredFieldsAloneAppearConvertedToTheirTypes) {
  Bed->Exec(KYear, R"(create table DECL (ID integer, VALOR numeric(14,2), NOME char(10),
    DIA timestamp, EXTRA integer);
    insert into DECL values (7, 1234.5, 'Zé', '2024-05-06 07:08:09', 1))");
  TQuery Query;
  Query.Connection(&Connection).SQL({"select * from DECL"});
  const auto Add = [&](const char* AName, TFieldType AType) {
    TFieldDef Def;
    Def.Name = AName;
    Def.DataType = AType;
    Query.AddField(Def);
  };
  Add("valor", TFieldType::ftFloat);
  Add("ID", TFieldType::ftString);
  Add("NOME", TFieldType::ftString);
  Add("DIA", TFieldType::ftDate);
  Query.Open();
  ASSERT_EQ(Query.FieldCount(), 4);
  EXPECT_EQ(Query.Field(0).Name, "valor");
  // The select returns EXTRA, but nobody declared it, so it has no index.
  EXPECT_EQ(Query.FieldIndex("EXTRA"), -1);
  EXPECT_EQ(Query.Value(0), TValue{1234.5});
  EXPECT_EQ(Query.Value(1), TValue{std::string("7")});
  EXPECT_EQ(Query.Value(2), TValue{std::string("Zé")});
  // A timestamp read through a date field loses its time of day.
  EXPECT_EQ(Query.Value(3), TValue{(TDate{2024, 5, 6})});

  TQuery Missing;
  TFieldDef Def;
  Def.Name = "NOPE";
  Missing.Connection(&Connection).SQL({"select * from DECL"}).AddField(Def);
  // A declared field without a matching column makes Open fail; it does not show up as a field of
  // nulls.
  EXPECT_THROW(Missing.Open(), EDatabaseError);
}

TEST_F(TQueryRun, ParametersMacrosAndTheWindowShapeWhatRuns) {
  // The block's body contains semicolons, so the script switches its terminator to ^ around it.
  // Otherwise the block would be cut at its first inner semicolon.
  Bed->Exec(KYear, R"(create table NUMS (N integer, TAG varchar(10));
    set term ^ ;
    execute block as declare i integer = 1; begin
      while (i <= 10) do begin insert into NUMS values (:i, iif(mod(:i, 2) = 0, 'even', 'odd'));
      i = i + 1; end end^
    set term ; ^)");
  TQuery Query;
  Query.Connection(&Connection)
      .SQL({"select N, ':notaparam' as LIT from NUMS",
            "where (TAG = :TAG or :TAG is null) !filters", "order by N"});
  // The macro has to be set before LOW: the parameter exists only in the macro's text, and
  // SetParam throws for a name that the expanded statement lacks.
  Query.SetMacro("filters", "and N > :LOW");
  Query.SetParam("LOW", std::int32_t{2}, TFieldType::ftInteger);
  Query.FetchOptions().RecsMax = 3;
  Query.FetchOptions().RecsSkip = 1;
  Query.Open();  // TAG never assigned: bound as null, so the condition lets every row through
  std::vector<std::int32_t> Seen;
  for (; !Query.Eof(); Query.Next()) Seen.push_back(std::get<std::int32_t>(Query.Value(0)));
  // LOW = 2 leaves 3 to 10, RecsSkip = 1 drops the 3, and RecsMax = 3 keeps 4, 5 and 6.
  EXPECT_EQ(Seen, (std::vector<std::int32_t>{4, 5, 6}));
  Query.Close();

  Query.SetParam("TAG", std::string("even"), TFieldType::ftString);
  Query.FetchOptions().RecsSkip = 0;
  Query.Open();
  Seen.clear();
  for (; !Query.Eof(); Query.Next()) Seen.push_back(std::get<std::int32_t>(Query.Value(0)));
  // The macro, LOW and RecsMax still apply after reopening. The even numbers above 2 are 4, 6, 8
  // and 10, and the limit of three drops the 10.
  EXPECT_EQ(Seen, (std::vector<std::int32_t>{4, 6, 8}));
  // The loop has already reached the end here, so this also expects the last row's values to stay
  // readable.
  EXPECT_EQ(Query.FieldValue("LIT"), TValue{std::string(":notaparam")});
}

TEST_F(TQueryRun, DetailsFollowTheMastersCurrentRow) {
  Bed->Exec(KYear, R"(create table M (PKEMP integer, NOME varchar(10));
    create table D (PKEMP integer, ITEM integer);
    insert into M values (1, 'um'); insert into M values (2, 'dois'); insert into M values (3, 'tres');
    insert into D values (1, 10); insert into D values (1, 11); insert into D values (3, 30))");
  TQuery Master("qryEmpenho"), Detail("qryLiquidacoes");
  Master.Connection(&Connection).SQL({"select * from M order by PKEMP"});
  Detail.Connection(&Connection).SQL({"select ITEM from D where PKEMP = :PKEMP order by ITEM"});
  Detail.MasterSource(&Master, "PKEMP", "PKEMP");
  Master.Open();
  std::vector<std::vector<std::int32_t>> Items;
  for (; !Master.Eof(); Master.Next()) {
    // Detail is never opened by the test: opening Master opens it, and each Master.Next() runs it
    // again with the new PKEMP.
    ASSERT_TRUE(Detail.Active());
    // The list is added before any detail row is read, so master 2, which has none, still leaves
    // an empty entry.
    Items.emplace_back();
    for (; !Detail.Eof(); Detail.Next())
      Items.back().push_back(std::get<std::int32_t>(Detail.Value(0)));
  }
  EXPECT_EQ(Items, (std::vector<std::vector<std::int32_t>>{{10, 11}, {}, {30}}));

  // A master without rows leaves its details open and empty.
  Master.Close();
  Master.SQL({"select * from M where PKEMP < 0"});
  Master.Open();
  EXPECT_TRUE(Master.Eof());
  EXPECT_TRUE(Detail.Active());
  EXPECT_TRUE(Detail.Eof());
  // Closing the connection closes what is open on it.
  Connection.Close();
  EXPECT_FALSE(Master.Active());
  EXPECT_FALSE(Detail.Active());
}

TEST_F(TQueryRun, CachedInsertsSkipGeneratedFieldsAndFailAsAWhole) {
  Bed->Exec(KYear, R"(create table AUT (ID integer generated by default as identity primary key,
    CPF varchar(11) not null unique, NOME varchar(30) default 'sem nome', ATIVO char(1)))");
  TQuery Query("qryAutorizados");
  // The condition is never true, so the query opens empty and supplies just the field layout for
  // the rows to be added.
  Query.Connection(&Connection).SQL({"select * from AUT", "where 1 = 0"});
  Query.Open();
  Query.Append();
  // ID is an identity column that the database fills, so the field is read-only and assigning to
  // it throws.
  EXPECT_TRUE(Query.Field(Query.FieldIndex("ID")).ReadOnly);
  EXPECT_THROW(Query.SetFieldValue("ID", std::int32_t{99}), std::exception);
  // NOME is left unset on purpose. The insert has to leave that column out, since sending an
  // explicit null would suppress the default that is checked below.
  Query.SetFieldValue("CPF", std::string("111"));
  Query.SetFieldValue("ATIVO", std::string("S"));
  Query.Post();
  Query.Append();
  Query.SetFieldValue("cpf", std::string("222"));
  Query.SetFieldValue("NOME", std::string("José"));
  EXPECT_EQ(Query.State(), TDataSetState::dsInsert);
  Query.ApplyUpdates();  // posts the record in progress
  EXPECT_EQ(Query.PendingUpdates(), 0);

  auto Rows = OpenQuery({"select ID, CPF, NOME, ATIVO from AUT order by CPF"});
  EXPECT_EQ(Rows->FieldValue("NOME"), TValue{std::string("sem nome")});  // default kept
  EXPECT_EQ(Rows->FieldValue("ATIVO"), TValue{std::string("S")});
  EXPECT_FALSE(IsNull(Rows->FieldValue("ID")));
  Rows->Next();
  EXPECT_EQ(Rows->FieldValue("NOME"), TValue{std::string("José")});
  Rows.reset();

  // A rejected row undoes the whole batch and raises the database's own message; a transaction
  // the caller holds stays open.
  Connection.StartTransaction();
  Query.Append();
  Query.SetFieldValue("CPF", std::string("333"));
  Query.Append();
  Query.SetFieldValue("CPF", std::string("111"));
  try {
    Query.ApplyUpdates();
    // By default FAIL returns from the test and does not throw, so the handler below sees only
    // what ApplyUpdates raised.
    FAIL() << "duplicate accepted";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(std::string(E.what()).find("UNIQUE"), std::string::npos) << E.what();
    EXPECT_NE(E.Code, 0);
    EXPECT_FALSE(E.ConnectionBroken);
  }
  EXPECT_TRUE(Connection.InTransaction());
  Connection.Rollback();
  // The two rows are 111 and 222 of the first batch. No transaction had been started for them, so
  // ApplyUpdates made them permanent by itself and this Rollback does not touch them.
  EXPECT_EQ(Bed->Scalar(KYear, "select count(*) from AUT"), TValue{std::int64_t{2}});
}

TEST_F(TQueryRun, AStatementOpenTwiceAtOnceRunsOnItsOwn) {
  Bed->Exec(KYear,
            "create table T2 (N integer); insert into T2 values (1); insert into T2 values (2)");
  auto First = OpenQuery({"select N from T2 order by N"});
  auto Second = OpenQuery({"select N from T2 order by N"});
  First->Next();
  EXPECT_EQ(First->Value(0), TValue{std::int32_t{2}});
  // First has moved on to row 2 while Second is still on row 1. If both ran on one shared
  // statement, each Next would pull the other along.
  EXPECT_EQ(Second->Value(0), TValue{std::int32_t{1}});
  Second->Next();
  Second->Next();
  EXPECT_TRUE(Second->Eof());
}

}  // namespace
}  // namespace vorn::test

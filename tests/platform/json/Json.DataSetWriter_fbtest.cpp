// The dataset writer on rows read from a real WIN1252 accounting database.

#include "../db/DbFixture.h"
#include "Json.DataSetWriter.h"

#include <boost/beast/core/detail/base64.hpp>
#include <boost/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

using namespace vorn::platform;

// Row 1 fills every column but the two blobs, and row 2 only the key, so each query ordered by ID
// yields a filled row and then a row of nulls. The fraction .1239 has a digit more than the JSON
// form keeps.
constexpr const char* kTypes = R"(
create table WRITER_TIPOS (
  ID integer not null primary key,
  DT date, TS timestamp, HR time,
  VL numeric(14,2), VQ numeric(18,4), VS numeric(4,1),
  DB double precision, BI bigint, SM smallint, OK boolean,
  NOME varchar(40), COD char(6), OBS blob sub_type text, BIN blob sub_type binary);
insert into WRITER_TIPOS (ID, DT, TS, HR, VL, VQ, VS, DB, BI, SM, OK, NOME, COD)
  values (1, '2024-02-29', '2024-03-05 14:07:09.1239', '08:05:03.0450', 1.13, -1234567890.1234,
          -0.3, 0.1, 9007199254740993, -7, true, '€ Ação Über', 'AB');
insert into WRITER_TIPOS (ID) values (2);
)";

class JsonDataSetWriterDb : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the
    // statements below would still run.
    if (IsSkipped()) return;
    Bed->Exec(kYear, kTypes);
  }

  // The cursor is the caller's temporary and lives until the call ends, so its rows are written
  // into the string here and nothing of the cursor is kept.
  static std::string ListOf(TCursor&& ACursor) {
    std::string out;
    ToJsonArray(*RowsOf(ACursor), out);
    return out;
  }
  std::string ListOf(std::string AText) { return ListOf(Open(std::move(AText))); }

  // Parsing also proves the text is valid UTF-8.
  boost::json::value ParsedListOf(std::string AText) {
    // Text that isn't valid JSON makes parse throw, which fails the calling test.
    return boost::json::parse(ListOf(std::move(AText)));
  }
};

TEST_F(JsonDataSetWriterDb, EveryColumnTypeHasItsForm) {
  const auto text = ListOf(
      "select ID, DT, TS, HR, VL, VQ, VS, DB, BI, SM, OK, NOME, COD\n"
      "from WRITER_TIPOS order by ID");
  // The time stamp's .1239 is cut to .123, not rounded to .124. The char(6) column pads 'AB' with
  // blanks, which must not reach the answer. In a record of several fields a null stays null. NOME
  // has 11 characters and would take 16 bytes in UTF-8, which is what the length check below tells
  // apart.
  EXPECT_EQ(text,
            R"([{"id":1,"dt":"2024-02-29","ts":"2024-03-05T14:07:09.123Z","hr":"08:05:03.045",)"
            R"("vl":1.13,"vq":-1234567890.1234,"vs":-0.3,"db":0.1,"bi":9007199254740993,)"
            R"("sm":-7,"ok":true,"nome":"€ Ação Über","cod":"AB"},)"
            R"({"id":2,"dt":null,"ts":null,"hr":null,"vl":null,"vq":null,"vs":null,"db":null,)"
            R"("bi":null,"sm":null,"ok":null,"nome":null,"cod":null}])");
  // The accents are stored as WIN1252, one byte each, not as the UTF-8 the statement was written
  // in.
  EXPECT_EQ(std::get<std::int32_t>(
                Bed->Scalar(kYear, "select octet_length(NOME) from WRITER_TIPOS where ID = 1")),
            11);
}

TEST_F(JsonDataSetWriterDb, BlobsAreTextOrBase64AcrossManySegments) {
  std::string binary;
  // 7 and 256 have no common factor, so each run of 256 bytes holds every byte value once. 70000
  // bytes also exceed the 65535 a single segment can hold.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7 % 256);
  std::string memo;
  for (int i = 0; i < 20000; ++i) memo += "ação\n";  // longer than one blob segment
  Execute(Connection,
          {"update WRITER_TIPOS set OBS = :OBS, BIN = :BIN where ID = 1",
           {{"OBS", memo, TFieldType::ftMemo}, {"BIN", TBytes{binary}, TFieldType::ftBlob}}});

  const auto rows = ParsedListOf("select ID, OBS, BIN from WRITER_TIPOS order by ID");
  const auto& first = rows.at(0).as_object();
  EXPECT_EQ(first.at("obs").as_string(), memo);
  const auto encoded = first.at("bin").as_string();
  // Looked for after parsing, when an escaped line break would have become a real character again.
  EXPECT_EQ(encoded.find_first_of("\r\n"), boost::json::string::npos);
  // decoded_size is an upper bound that ignores padding: 70000 bytes encode to 93336 characters,
  // for which it gives 70002. The count returned by decode cuts the string to its true length.
  std::string decoded(boost::beast::detail::base64::decoded_size(encoded.size()), '\0');
  decoded.resize(
      boost::beast::detail::base64::decode(decoded.data(), encoded.data(), encoded.size()).first);
  EXPECT_EQ(decoded, binary);
  EXPECT_TRUE(rows.at(1).at("obs").is_null());
  EXPECT_TRUE(rows.at(1).at("bin").is_null());
}

TEST_F(JsonDataSetWriterDb, OneFieldListsHoldBareValuesWithNullsAsTheFieldReportsThem) {
  // Each expected text holds row 1's value and then what row 2's null turns into: an empty text,
  // 0, false or the day 1899-12-30. The same nulls are written as null when the record has more
  // than one field.
  struct TCase {
    const char* Column;
    const char* Json;
  } cases[] = {
      {"NOME", R"(["€ Ação Über",""])"},
      {"VL", "[1.13,0]"},
      {"SM", "[-7,0]"},
      {"OK", "[true,false]"},
      {"DT", R"(["2024-02-29","1899-12-30"])"},
      {"TS", R"(["2024-03-05T14:07:09.123Z","1899-12-30T00:00:00.000Z"])"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ListOf(std::string("select ") + c.Column + " from WRITER_TIPOS order by ID"), c.Json)
        << c.Column;
  try {
    ListOf("select COD from WRITER_TIPOS");
    // Reached only if no exception came, so a silent success also fails the test.
    ADD_FAILURE() << "a one-field list of char(n) has no bare form";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cannot find type for field \"cod\"");
  }
}

TEST_F(JsonDataSetWriterDb, MasterDetailNestsOneArrayPerDetailThatHasRows) {
  // Master 1 gets two items and no note, master 2 one of each, so one answer shows a detail both
  // present and left out.
  Bed->Exec(kYear, R"(
create table WRITER_ITENS (PAI integer, ITEM integer, DESCR varchar(20));
create table WRITER_NOTAS (PAI integer, NOTA varchar(10));
insert into WRITER_ITENS values (1, 1, 'PAPEL');
insert into WRITER_ITENS values (1, 2, 'CANETA');
insert into WRITER_ITENS values (2, 1, 'LÁPIS');
insert into WRITER_NOTAS values (2, '000123');
)");
  // Both detail statements take :ID from the current master row. The array names come from the
  // dataset names without their qry or mt prefix, hence "itens" and "notas".
  TCursorSpec master{"qryTipos", {"select ID, COD from WRITER_TIPOS order by ID", {}}, {}, {}};
  master.Details.push_back(
      {{"qryItens",
        {"select ITEM, DESCR from WRITER_ITENS where PAI = :ID order by ITEM", {}},
        {},
        {}},
       {"ID"},
       {"ID"}});
  master.Details.push_back(
      {{"mtNotas", {"select NOTA, PAI from WRITER_NOTAS where PAI = :ID", {}}, {}, {}},
       {"ID"},
       {"ID"}});
  // Record 1 has no "notas" member at all, rather than an empty array.
  EXPECT_EQ(ListOf(TCursor(Connection, master)),
            R"([{"id":1,"cod":"AB","itens":[{"item":1,"descr":"PAPEL"},)"
            R"({"item":2,"descr":"CANETA"}]},)"
            R"({"id":2,"cod":null,"itens":[{"item":1,"descr":"LÁPIS"}],)"
            R"("notas":[{"nota":"000123","pai":2}]}])");
}

}  // namespace
}  // namespace vorn::test

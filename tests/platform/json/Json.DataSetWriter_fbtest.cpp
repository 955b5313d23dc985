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

constexpr const char* KTypes = R"(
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
    if (IsSkipped()) return;
    Bed->Exec(KYear, KTypes);
  }

  std::string ListOf(std::vector<std::string> ALines) {
    auto Query = OpenQuery(std::move(ALines));
    std::string Out;
    ToJsonArray(*Query, Out);
    return Out;
  }

  // Parsing also proves the text is valid UTF-8.
  boost::json::value ParsedListOf(std::vector<std::string> ALines) {
    return boost::json::parse(ListOf(std::move(ALines)));
  }
};

TEST_F(JsonDataSetWriterDb, EveryColumnTypeHasItsForm) {
  const auto Text = ListOf({"select ID, DT, TS, HR, VL, VQ, VS, DB, BI, SM, OK, NOME, COD",
                            "from WRITER_TIPOS order by ID"});
  EXPECT_EQ(Text,
            R"([{"id":1,"dt":"2024-02-29","ts":"2024-03-05T14:07:09.123Z","hr":"08:05:03.045",)"
            R"("vl":1.13,"vq":-1234567890.1234,"vs":-0.3,"db":0.1,"bi":9007199254740993,)"
            R"("sm":-7,"ok":true,"nome":"€ Ação Über","cod":"AB"},)"
            R"({"id":2,"dt":null,"ts":null,"hr":null,"vl":null,"vq":null,"vs":null,"db":null,)"
            R"("bi":null,"sm":null,"ok":null,"nome":null,"cod":null}])");
  // The accents are stored as WIN1252, one byte each, not as the UTF-8 the statement was written
  // in.
  EXPECT_EQ(std::get<std::int32_t>(
                Bed->Scalar(KYear, "select octet_length(NOME) from WRITER_TIPOS where ID = 1")),
            11);
}

TEST_F(JsonDataSetWriterDb, BlobsAreTextOrBase64AcrossManySegments) {
  std::string Binary;
  for (int I = 0; I < 70000; ++I) Binary += static_cast<char>(I * 7 % 256);
  std::string Memo;
  for (int I = 0; I < 20000; ++I) Memo += "ação\n";  // longer than one blob segment
  TQuery Insert;
  Insert.Connection(&Connection)
      .SQL({"update WRITER_TIPOS set OBS = :OBS, BIN = :BIN where ID = 1"});
  Insert.SetParam("OBS", Memo, TFieldType::ftMemo)
      .SetParam("BIN", TBytes{Binary}, TFieldType::ftBlob);
  Insert.ExecSQL();

  const auto Rows = ParsedListOf({"select ID, OBS, BIN from WRITER_TIPOS order by ID"});
  const auto& First = Rows.at(0).as_object();
  EXPECT_EQ(First.at("obs").as_string(), Memo);
  const auto Encoded = First.at("bin").as_string();
  EXPECT_EQ(Encoded.find_first_of("\r\n"), boost::json::string::npos);
  std::string Decoded(boost::beast::detail::base64::decoded_size(Encoded.size()), '\0');
  Decoded.resize(
      boost::beast::detail::base64::decode(Decoded.data(), Encoded.data(), Encoded.size()).first);
  EXPECT_EQ(Decoded, Binary);
  EXPECT_TRUE(Rows.at(1).at("obs").is_null());
  EXPECT_TRUE(Rows.at(1).at("bin").is_null());
}

TEST_F(JsonDataSetWriterDb, OneFieldListsHoldBareValuesWithNullsAsTheFieldReportsThem) {
  struct TCase {
    const char* Column;
    const char* Json;
  } Cases[] = {
      {"NOME", R"(["€ Ação Über",""])"},
      {"VL", "[1.13,0]"},
      {"SM", "[-7,0]"},
      {"OK", "[true,false]"},
      {"DT", R"(["2024-02-29","1899-12-30"])"},
      {"TS", R"(["2024-03-05T14:07:09.123Z","1899-12-30T00:00:00.000Z"])"},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(ListOf({std::string("select ") + Case.Column + " from WRITER_TIPOS order by ID"}),
              Case.Json)
        << Case.Column;
  try {
    ListOf({"select COD from WRITER_TIPOS"});
    ADD_FAILURE() << "a one-field list of char(n) has no bare form";
  } catch (const std::runtime_error& E) {
    EXPECT_STREQ(E.what(), "Cannot find type for field \"cod\"");
  }
}

TEST_F(JsonDataSetWriterDb, MasterDetailNestsOneArrayPerDetailThatHasRows) {
  Bed->Exec(KYear, R"(
create table WRITER_ITENS (PAI integer, ITEM integer, DESCR varchar(20));
create table WRITER_NOTAS (PAI integer, NOTA varchar(10));
insert into WRITER_ITENS values (1, 1, 'PAPEL');
insert into WRITER_ITENS values (1, 2, 'CANETA');
insert into WRITER_ITENS values (2, 1, 'LÁPIS');
insert into WRITER_NOTAS values (2, '000123');
)");
  TQuery Master("qryTipos");
  Master.Connection(&Connection).SQL({"select ID, COD from WRITER_TIPOS order by ID"});
  TQuery Items("qryItens");
  Items.Connection(&Connection)
      .SQL({"select ITEM, DESCR from WRITER_ITENS where PAI = :ID order by ITEM"})
      .MasterSource(&Master, "ID", "ID");
  TQuery Notes("mtNotas");
  Notes.Connection(&Connection)
      .SQL({"select NOTA, PAI from WRITER_NOTAS where PAI = :ID"})
      .MasterSource(&Master, "ID", "ID");
  Master.Open();
  std::string Out;
  ToJsonArray(Master, Out);
  EXPECT_EQ(Out, R"([{"id":1,"cod":"AB","itens":[{"item":1,"descr":"PAPEL"},)"
                 R"({"item":2,"descr":"CANETA"}]},)"
                 R"({"id":2,"cod":null,"itens":[{"item":1,"descr":"LÁPIS"}],)"
                 R"("notas":[{"nota":"000123","pai":2}]}])");
}

}  // namespace
}  // namespace vorn::test

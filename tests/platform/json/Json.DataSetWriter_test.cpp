/*
 * Checks the JSON text written from in-memory rows, as a whole list, as one record and as a list
 * built in pieces. Array, Object and ErrorOf wrap the writer's functions so that a case can
 * compare one string; InPieces drives TJsonElementWriter call by call and must give the same text
 * as Array. Much depends on the number of fields: a list of one field holds bare values, while a
 * list of more holds objects, so several cases add a second column just to get objects. Writing
 * consumes a source, so texts are compared across two equal sources.
 */
#include "Json.DataSetWriter.h"
#include "RowsInMemory.h"

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

using namespace vorn::platform;
using enum TFieldType;

std::string Array(IRowSource& ASource) {
  std::string out;
  ToJsonArray(ASource, out);
  return out;
}

std::string Object(IRowSource& ASource) {
  std::string out;
  ToJsonObject(ASource, out);
  return out;
}

std::string Repeat(const std::string& AText, int ATimes) {
  std::string out;
  for (int i = 0; i < ATimes; ++i) out += AText;
  return out;
}

// Returns the message of a runtime_error, or "no error", which matches no expected message and so
// shows up in the failure text. An exception of another type passes through and fails the test.
std::string ErrorOf(IRowSource& ASource) {
  try {
    Array(ASource);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

TEST(JsonDataSetWriter, RecordKeepsVisibleFieldsInOrderWithNullsAndPlainMemberNames) {
  // The hidden field has a value, so its absence from the text comes from its visibility, not from
  // a null.
  TRows rows("qry",
             {Def("ID", ftInteger), Def("NOME", ftString), Def("SECRET", ftString, false),
              Def("DT", ftDate), Def("Valor Pago", ftFloat)},
             {{std::int32_t{7}, TValue{}, std::string("x"), TDate{2024, 1, 31}, 10.5}});
  EXPECT_EQ(Object(rows), R"({"id":7,"nome":null,"dt":"2024-01-31","valorpago":10.5})");
}

TEST(JsonDataSetWriter, EmptyResultsGiveEmptyArrayAndEmptyObject) {
  TRows list("qry", {Def("A", ftInteger), Def("B", ftString)});
  TRows single("qry", {Def("A", ftString)});
  // Without rows the number of fields makes no difference: both lists are "[]".
  EXPECT_EQ(Array(list), "[]");
  EXPECT_EQ(Array(single), "[]");
  EXPECT_EQ(Object(list), "{}");
}

TEST(JsonDataSetWriter, EveryTypeHasItsForm) {
  // The length is given because the first byte is zero, which would otherwise end the literal at
  // once.
  const std::string bytes("\x00\xAB\xFF", 3);
  // 100 bytes are 33 groups of three, each "f39/", and one byte left over, "fw==": 136 characters,
  // beyond the 76 of a MIME line.
  const std::string longBlob(100, '\x7F');  // long enough for a MIME encoder to break the line
  // The field's type chooses the form, not the value's: a date-time in a date field loses its
  // time, and a date in a time stamp field gets midnight. Control characters below 0x20 are
  // escaped, while DEL (0x7F) passes as it is. Bytes that aren't UTF-8 become one U+FFFD each, so
  // C0 AF gives two.
  struct TCase {
    TFieldType Type;
    TValue Value;
    std::string Json;
  } cases[] = {
      {ftSmallint, std::int32_t{-3}, "-3"},
      {ftLargeint, std::int64_t{9007199254740993}, "9007199254740993"},
      {ftAutoInc, std::int32_t{12}, "12"},
      {ftFloat, 0.1, "0.1"},
      {ftFloat, 1234.0, "1234"},
      {ftCurrency, 1234.56, "1234.56"},
      {ftBCD, std::int64_t{5}, "5"},
      {ftFloat, std::numeric_limits<double>::infinity(), "null"},
      {ftBoolean, true, "true"},
      {ftDate, TDate{2024, 3, 5}, R"("2024-03-05")"},
      {ftDate, TDateTime{{2024, 3, 5}, {23, 59, 0, 0}}, R"("2024-03-05")"},
      {ftTime, TTime{9, 7, 5, 12}, R"("09:07:05.012")"},
      {ftDateTime, TDateTime{{2024, 3, 5}, {14, 7, 9, 120}}, R"("2024-03-05T14:07:09.120Z")"},
      {ftTimeStamp, TDate{999, 1, 2}, R"("0999-01-02T00:00:00.000Z")"},
      {ftBytes, TBytes{bytes}, R"("00ABFF")"},
      {ftVarBytes, TBytes{""}, R"("")"},
      {ftBlob, TBytes{"hello"}, R"("aGVsbG8=")"},
      {ftBlob, TBytes{longBlob}, "\"" + Repeat("f39/", 33) + "fw==\""},
      {ftFixedChar, std::string("AB"), R"("AB")"},
      {ftMemo, std::string("a\"b\\c\nd\te\x01"), R"("a\"b\\c\nd\te\u0001")"},
      {ftWideMemo, std::string("N\xC3\xA3o \xE2\x82\xAC"), "\"N\xC3\xA3o \xE2\x82\xAC\""},
      {ftString, std::string("del\x7F ~ \x1F"), "\"del\x7F ~ \\u001f\""},
      {ftString, std::string("bad \xE3 byte \xC0\xAF end"),
       "\"bad \xEF\xBF\xBD byte \xEF\xBF\xBD\xEF\xBF\xBD end\""},
      {ftDateTime, TValue{}, "null"},
  };
  for (const auto& c : cases) {
    TRows rows("qry", {Def("V", c.Type), Def("K", ftInteger)}, {{c.Value, std::int32_t{1}}});
    const std::string json = Object(rows);
    EXPECT_EQ(json, R"({"v":)" + c.Json + R"(,"k":1})") << FieldTypeName(c.Type);
    EXPECT_NO_THROW(boost::json::parse(json)) << json;  // also proves the text is valid UTF-8
  }
}

TEST(JsonDataSetWriter, NumbersReadBackToTheSameDouble) {
  // These need many digits or an extreme exponent: 0.1 + 0.2 is 0.30000000000000004, and 5e-324 is
  // the smallest positive double.
  const double values[] = {0.1 + 0.2, 1e-300, 123456789.123, -2.5e22, 5e-324, 1.0 / 3};
  std::vector<TRow> rows;
  // The second column makes the elements objects, so that the values can be read back as member
  // "v".
  for (double value : values) rows.push_back({value, std::int32_t{0}});
  TRows source("qry", {Def("V", ftFloat), Def("K", ftInteger)}, rows);
  const auto parsed = boost::json::parse(Array(source)).as_array();
  // An assertion that stops the test, since the loop below indexes values by the parsed size.
  ASSERT_EQ(parsed.size(), std::size(values));
  for (std::size_t i = 0; i < parsed.size(); ++i)
    EXPECT_EQ(boost::json::value_to<double>(parsed[i].at("v")), values[i]);
}

TEST(JsonDataSetWriter, OneFieldListHoldsBareValuesAndNullsAsTheFieldsEmptyValue) {
  // Each case has two rows, the value and then a null. ftAutoInc is written as a text here, "7"
  // and "", though in a record it is a plain number; ftInteger gives 7 and 0. A default TDateTime
  // and a null give the same text.
  struct TCase {
    TFieldType Type;
    TValue Value;
    std::string Json;
  } cases[] = {
      {ftString, std::string("A"), R"(["A",""])"},
      {ftAutoInc, std::int32_t{7}, R"(["7",""])"},
      {ftInteger, std::int32_t{7}, "[7,0]"},
      {ftFloat, 2.5, "[2.5,0]"},
      {ftBoolean, true, "[true,false]"},
      {ftDate, TDate{2024, 1, 31}, R"(["2024-01-31","1899-12-30"])"},
      {ftTime, TTime{1, 2, 3, 4}, R"(["01:02:03.004","00:00:00.000"])"},
      {ftDateTime, TDateTime{}, R"(["1899-12-30T00:00:00.000Z","1899-12-30T00:00:00.000Z"])"},
      {ftBlob, TBytes{"hi"}, R"(["aGk=",""])"},
  };
  for (const auto& c : cases) {
    TRows rows("qry", {Def("NOME", c.Type)}, {{c.Value}, {TValue{}}});
    EXPECT_EQ(Array(rows), c.Json) << FieldTypeName(c.Type);
  }
}

TEST(JsonDataSetWriter, TypesWithoutAnAnswerFormFail) {
  const std::string message = "Cannot find type for field \"nome_x\"";
  // ftFixedChar fails only as a bare value; in a record of several fields it is written as text.
  // The rows hold a valid string, so it is the type that is refused, and the message names the
  // field in lower case.
  for (TFieldType type : {ftFixedChar, ftWord, ftByte, ftExtended, ftUnknown}) {
    TRows single("qry", {Def("NOME_X", type)}, {{std::string("A")}});
    EXPECT_EQ(ErrorOf(single), message) << "one-field list of " << FieldTypeName(type);
  }
  // Here the failing field follows one that can be written, so the error also comes through from
  // the middle of a record.
  TRows record("qry", {Def("ID", ftInteger), Def("NOME_X", ftUnknown)}, {{std::int32_t{1}, 1.0}});
  EXPECT_EQ(ErrorOf(record), message);
}

TEST(JsonDataSetWriter, DetailsNestPerMasterRowOnlyWhenTheyHaveRowsAndVisibleFields) {
  TRows master("qryEmpenho", {Def("PKEMP", ftInteger), Def("NOTE", ftString)},
               {{std::int32_t{1}, std::string("a")}, {std::int32_t{2}, std::string("b")}});
  TRows liquidacoes("qryLiquidacoes", {Def("NUMERO", ftInteger)});
  // One list of rows for each master row, by position: master 1 has the rows 10 and 11, master 2
  // has none. The next detail is the reverse.
  liquidacoes.PerMasterRow({{{std::int32_t{10}}, {std::int32_t{11}}}, {}});
  TRows itens("mtItens Pagos", {Def("ITEM", ftInteger), Def("Q", ftFloat)});
  itens.PerMasterRow({{}, {{std::int32_t{5}, 1.5}}});
  // It has a row under both masters but no visible field, so it must not appear under either.
  TRows hidden("qryHidden", {Def("X", ftInteger, false)});
  hidden.PerMasterRow({{{std::int32_t{1}}}, {{std::int32_t{1}}}});
  TRows unnamed("", {Def("U", ftString)});
  unnamed.PerMasterRow({{{std::string("u1")}}, {{std::string("u2")}}});
  // The arrays follow the order of these calls. A detail of one field still holds objects, as in
  // {"numero":10}, unlike a one-field list at the top.
  master.AddDetail(liquidacoes).AddDetail(itens).AddDetail(hidden).AddDetail(unnamed);

  EXPECT_EQ(Array(master), R"([{"pkemp":1,"note":"a","liquidacoes":[{"numero":10},{"numero":11}],)"
                           R"("dataset_name_not_defined_1":[{"u":"u1"}]},)"
                           R"({"pkemp":2,"note":"b","itenspagos":[{"item":5,"q":1.5}],)"
                           R"("dataset_name_not_defined_1":[{"u":"u2"}]}])");
}

TEST(JsonDataSetWriter, DetailAnswerIsTheCurrentRecordWithItsNestedDetails) {
  TRows master("qryEmpenho", {Def("PKEMP", ftInteger), Def("V", ftFloat)},
               {{std::int32_t{1}, 2.0}});
  TRows parcelas("qryParcelas", {Def("PARCELA", ftInteger), Def("V", ftFloat)});
  parcelas.PerMasterRow({{{std::int32_t{1}, 1.0}}});
  TRows notas("", {Def("NOTA", ftString), Def("SERIE", ftString)});
  notas.PerMasterRow({{{std::string("N1"), TValue{}}}});
  // Unnamed and without rows. It is added before notas yet uses up no number, so notas is still
  // dataset_name_not_defined_1.
  TRows vazia("", {Def("X", ftString), Def("Y", ftString)});
  parcelas.AddDetail(vazia).AddDetail(notas);
  master.AddDetail(parcelas);
  EXPECT_EQ(Object(master), R"({"pkemp":1,"v":2,"parcelas":[{"parcela":1,"v":1,)"
                            R"("dataset_name_not_defined_1":[{"nota":"N1","serie":null}]}]})");
}

// Each source anew, since writing consumes it.
struct TSourceCase {
  std::string Name;
  std::function<std::unique_ptr<TRows>()> Make;
};

std::vector<TSourceCase> PieceCases() {
  std::vector<TRow> many;
  // The text lengths run from 0 to 6 and repeat, so the records differ in size and a fixed step
  // cuts the list at uneven places. The rows are captured by copy below because the factories
  // outlive this function.
  for (int i = 0; i < 50; ++i) many.push_back({std::int32_t{i}, std::string(i % 7, 'x')});
  return {
      {"records",
       [many] {
         return std::make_unique<TRows>(
             "qry", std::vector{Def("ID", ftInteger), Def("NOME", ftString)}, many);
       }},
      {"bare values",
       [] {
         return std::make_unique<TRows>(
             "qry", std::vector{Def("V", ftInteger)},
             std::vector<TRow>{{std::int32_t{1}}, {TValue{}}, {std::int32_t{3}}});
       }},
      {"empty", [] { return std::make_unique<TRows>("qry", std::vector{Def("V", ftString)}); }},
  };
}

// "[" and the pieces of a writer asked for AUntil more bytes each time, "]"; APieces counts them.
std::string InPieces(IRowSource& ASource, std::size_t AStep, int& APieces) {
  std::string out = "[";
  TJsonElementWriter writer(ASource);
  // Kept across the calls, so that the writer knows in a later piece that elements already precede
  // it and a comma is due.
  bool first = true;
  // Starts at 1 because the loop counts only calls that leave something to write, not the last
  // one.
  APieces = 1;
  while (!writer.Write(out, out.size() + AStep, first)) ++APieces;
  return out + "]";
}

TEST(JsonDataSetWriter, ListWrittenInPiecesIsTheWholeListsText) {
  for (const auto& c : PieceCases())
    for (std::size_t step : {std::size_t{1}, std::size_t{40}, std::size_t{1} << 20}) {
      int pieces = 0;
      // Two sources from one factory, since each can be written only once.
      auto whole = c.Make(), parts = c.Make();
      EXPECT_EQ(InPieces(*parts, step, pieces), Array(*whole)) << c.Name << ", step " << step;
      if (c.Name == "records" && step == 1) {
        // With one byte asked for, a call still writes one whole record. The call that writes the
        // 50th must also report the end; otherwise the count would be 51.
        EXPECT_EQ(pieces, 50);
      }
    }
}

TEST(JsonDataSetWriter, PiecesKeepTheNumbersOfUnnamedDetailsOfTheWholeAnswer) {
  // The second unnamed detail is met first; its number must hold in later pieces.
  auto make = [](TRows& AMaster, TRows& AFirst, TRows& ASecond) {
    // The first detail has no rows under master 1, so only the second is numbered there. Under
    // master 2 both have rows and the first comes first in order: numbering begun anew in that
    // piece would give it the number the second already holds.
    AFirst.PerMasterRow({{}, {{std::string("a2")}}});
    ASecond.PerMasterRow({{{std::string("b1")}}, {{std::string("b2")}}});
    AMaster.AddDetail(AFirst).AddDetail(ASecond);
  };
  const std::vector<TRow> rows{{std::int32_t{1}, std::int32_t{0}},
                               {std::int32_t{2}, std::int32_t{0}}};
  TRows master("qry", {Def("ID", ftInteger), Def("K", ftInteger)}, rows),
      a("", {Def("A", ftString)}), b("", {Def("B", ftString)});
  make(master, a, b);
  TRows master2("qry", {Def("ID", ftInteger), Def("K", ftInteger)}, rows),
      a2("", {Def("A", ftString)}), b2("", {Def("B", ftString)});
  make(master2, a2, b2);
  int pieces = 0;
  EXPECT_EQ(InPieces(master2, 1, pieces), Array(master));
  // One piece per master row, which proves that the numbers really had to last from one call to
  // the next.
  EXPECT_EQ(pieces, 2);
}

TEST(JsonDataSetWriter, DetailNamesDropOnePrefixThenBlanksAndCase) {
  EXPECT_EQ(DetailArrayName("qryLiquidacoes"), "liquidacoes");
  EXPECT_EQ(DetailArrayName("mtItens Nota"), "itensnota");
  // Only the leading "mt" goes; the "qry" behind it stays as part of the name.
  EXPECT_EQ(DetailArrayName("mtqryX"), "qryx");
  EXPECT_EQ(DetailArrayName("Pagamentos"), "pagamentos");
}

}  // namespace
}  // namespace vorn::test

/*
 * Checks the CSV text written from in-memory rows against literal expected strings, line ends
 * included. Most cases build a TRows from field definitions and rows, pass it through Csv and
 * compare the whole table. One case drives TCsvRowWriter by hand instead, over two sources that
 * share one output string and one first-row flag, and expects the same text as a single call.
 * Writing consumes a source, so a second pass needs a new TRows with the same rows.
 */
#include "Csv.DataSetWriter.h"
#include "RowsInMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

using namespace vorn::platform;
using enum TFieldType;

std::string Csv(IRowSource& ASource) {
  std::string out;
  ToCsv(ASource, out);
  return out;
}

// The value under test stands between the integers 1 and 2, so a comma left unquoted or a field
// dropped would show as a shifted column. A null gives "1,,2", the same as an empty text.
TEST(CsvDataSetWriter, EachValueIsTheTextOfItsJsonMemberQuotedWhereTheFormatNeedsIt) {
  // 9007199254740993 is 2^53 + 1, which a double can't hold, so it shows that large integers don't
  // pass through one. The lone byte E9 isn't UTF-8 and comes out as U+FFFD, the bytes EF BF BD.
  const struct {
    const char* Case;
    TFieldType Type;
    TValue Value;
    std::string Field;  // as it stands between the commas
  } cases[] = {
      {"plain text", ftString, std::string("POSTO CENTRAL"), "POSTO CENTRAL"},
      {"empty text", ftString, std::string(), ""},
      {"blanks kept", ftString, std::string("  a  "), "  a  "},
      {"comma", ftString, std::string("Rua A, 10"), "\"Rua A, 10\""},
      {"quote", ftString, std::string("Posto \"Central\""), "\"Posto \"\"Central\"\"\""},
      {"only a quote", ftString, std::string("\""), "\"\"\"\""},
      {"CR LF", ftString, std::string("linha 1\r\nlinha 2"), "\"linha 1\r\nlinha 2\""},
      {"LF alone", ftString, std::string("a\nb"), "\"a\nb\""},
      {"CR alone", ftString, std::string("a\rb"), "\"a\rb\""},
      {"semicolon and tab", ftString, std::string("a;b\tc"), "a;b\tc"},
      {"non-ASCII", ftString, std::string("Hodômetro – São João"), "Hodômetro – São João"},
      {"no UTF-8", ftString, std::string("a\xE9z"), "a\xEF\xBF\xBDz"},
      {"backslash unescaped", ftString, std::string("C:\\x"), "C:\\x"},
      {"null text", ftString, TValue{}, ""},
      {"null number", ftInteger, TValue{}, ""},
      {"null date", ftDate, TValue{}, ""},
      {"integer", ftInteger, std::int32_t{-42}, "-42"},
      {"large integer", ftLargeint, std::int64_t{9007199254740993}, "9007199254740993"},
      {"float with a dot", ftFloat, 1234.5, "1234.5"},
      {"float shortest form", ftFloat, 0.1, "0.1"},
      {"whole float", ftFloat, 3.0, "3"},
      {"infinity is JSON's null", ftFloat, std::numeric_limits<double>::infinity(), ""},
      {"boolean", ftBoolean, true, "true"},
      {"date", ftDate, TDate{2026, 3, 5}, "2026-03-05"},
      {"date-time", ftDateTime, TDateTime{{2024, 3, 5}, {14, 7, 9, 120}},
       "2024-03-05T14:07:09.120Z"},
      {"date of a date-time field", ftDateTime, TDate{2024, 3, 5}, "2024-03-05T00:00:00.000Z"},
      {"time", ftTime, TTime{8, 0, 1, 5}, "08:00:01.005"},
      {"integer in a text field", ftString, std::int32_t{7}, "7"},
      {"bytes", ftBytes, TBytes{std::string("\x00\xAB", 2)}, "00AB"},
      {"blob", ftBlob, TBytes{std::string("hi!")}, "aGkh"},
  };
  for (const auto& c : cases) {
    TRows rows("qry", {Def("A", ftInteger), Def("X", c.Type), Def("Z", ftInteger)},
               {{std::int32_t{1}, c.Value, std::int32_t{2}}});
    EXPECT_EQ(Csv(rows), "a,x,z\r\n1," + c.Field + ",2\r\n") << c.Case;
  }
}

TEST(CsvDataSetWriter, HeaderRowHoldsTheVisibleMemberNamesAndAnEmptyListOnlyIt) {
  // The nulls sit in the last column of one row and in a middle column of the other: the first
  // must keep its trailing comma ("7,10.5,"), the second its empty place ("8,,2024-01-31").
  TRows rows("qry",
             {Def("ID", ftInteger), Def("SECRET", ftString, false), Def("Valor Pago", ftFloat),
              Def("DT_EMP", ftDate)},
             {{std::int32_t{7}, std::string("x"), 10.5, TValue{}},
              {std::int32_t{8}, std::string("y"), TValue{}, TDate{2024, 1, 31}}});
  EXPECT_EQ(Csv(rows), "id,valorpago,dt_emp\r\n7,10.5,\r\n8,,2024-01-31\r\n");
  TRows empty("qry", {Def("ID", ftInteger), Def("NOME", ftString)});
  EXPECT_EQ(Csv(empty), "id,nome\r\n");
  // A one-field list is a table of one column like any other (its JSON holds bare values); its
  // empty field is quoted, so that the row is not a blank line.
  TRows single("qry", {Def("NOME", ftString)}, {{std::string("A")}, {TValue{}}});
  EXPECT_EQ(Csv(single), "nome\r\nA\r\n\"\"\r\n");
}

TEST(CsvDataSetWriter, PiecesAndSeveralSourcesMakeOneTable) {
  std::vector<TRow> many;
  // The comma in the text makes every row need quotes, as in 7,"linha, 7".
  for (int i = 0; i < 500; ++i)
    many.push_back({std::int32_t{i}, std::string("linha, ") + std::to_string(i)});
  TRows whole("qry", {Def("N", ftInteger), Def("T", ftString)}, many);
  const std::string expected = Csv(whole);

  TRows first("qry", {Def("N", ftInteger), Def("T", ftString)}, many);
  TRows none("qry", {Def("N", ftInteger), Def("T", ftString)});
  std::string out;
  // Shared by both writers. The expected text has one header, so the source without rows must
  // neither lose it nor cause a second one.
  bool firstRow = true;
  int pieces = 0;
  for (IRowSource* source : std::vector<IRowSource*>{&none, &first}) {
    // The limit is a total length of out, so it is taken anew from out.size() before each call;
    // false means rows are left.
    TCsvRowWriter writer(*source);
    while (!writer.Write(out, out.size() + 100, firstRow)) ++pieces;
  }
  // The table is close to 8,800 bytes, so steps of about 100 need far more than 10 calls. This
  // fails if Write ignores its limit.
  EXPECT_GT(pieces, 10);
  EXPECT_EQ(out, expected);
}

TEST(CsvDataSetWriter, AFieldOfATypeWithoutAFormFailsAsInJson) {
  // The value is an ordinary string; the field's type alone causes the failure.
  TRows rows("qry", {Def("A", ftInteger), Def("G", ftUnknown)},
             {{std::int32_t{1}, std::string("x")}});
  EXPECT_THROW(Csv(rows), std::runtime_error);
}

}  // namespace
}  // namespace vorn::test

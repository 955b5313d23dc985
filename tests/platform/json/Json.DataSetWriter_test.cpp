#include "Json.DataSetWriter.h"

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

using namespace vorn::platform;

using enum TFieldType;
using TRow = std::vector<TValue>;

TFieldDef Def(std::string AName, TFieldType AType, bool AVisible = true) {
  TFieldDef Field;
  Field.Name = std::move(AName);
  Field.DataType = AType;
  Field.Visible = AVisible;
  return Field;
}

// A result held in memory. A detail shows the rows given for the master's current row; moving
// the master refreshes its details, as the query layer does.
class TRows final : public IRowSource {
 public:
  TRows(std::string AName, std::vector<TFieldDef> AFields, std::vector<TRow> ARows = {})
      : FName(std::move(AName)), FFields(std::move(AFields)), FRows(std::move(ARows)) {}

  // Rows of this detail for each master row, in master order.
  TRows& PerMasterRow(std::vector<std::vector<TRow>> ARows) {
    FPerMaster = std::move(ARows);
    Show(0);
    return *this;
  }
  TRows& AddDetail(TRows& ADetail) {
    FDetails.push_back(&ADetail);
    return *this;
  }

  std::string_view Name() const override { return FName; }
  int FieldCount() const override { return static_cast<int>(FFields.size()); }
  const TFieldDef& Field(int AIndex) const override { return FFields.at(AIndex); }
  const TValue& Value(int AIndex) const override { return FRows.at(FPos).at(AIndex); }
  bool Eof() const override { return FPos >= FRows.size(); }
  void Next() override {
    ++FPos;
    for (TRows* Detail : FDetails) Detail->Show(FPos);
  }
  int DetailCount() const override { return static_cast<int>(FDetails.size()); }
  IRowSource& Detail(int AIndex) override { return *FDetails.at(AIndex); }

 private:
  void Show(std::size_t AMasterRow) {
    FRows = AMasterRow < FPerMaster.size() ? FPerMaster[AMasterRow] : std::vector<TRow>{};
    FPos = 0;
    for (TRows* Detail : FDetails) Detail->Show(0);
  }

  std::string FName;
  std::vector<TFieldDef> FFields;
  std::vector<TRow> FRows;
  std::vector<std::vector<TRow>> FPerMaster;
  std::vector<TRows*> FDetails;
  std::size_t FPos = 0;
};

std::string Array(IRowSource& ASource) {
  std::string Out;
  ToJsonArray(ASource, Out);
  return Out;
}

std::string Object(IRowSource& ASource) {
  std::string Out;
  ToJsonObject(ASource, Out);
  return Out;
}

std::string Repeat(const std::string& AText, int ATimes) {
  std::string Out;
  for (int I = 0; I < ATimes; ++I) Out += AText;
  return Out;
}

std::string ErrorOf(IRowSource& ASource) {
  try {
    Array(ASource);
  } catch (const std::runtime_error& E) {
    return E.what();
  }
  return "no error";
}

TEST(JsonDataSetWriter, RecordKeepsVisibleFieldsInOrderWithNullsAndPlainMemberNames) {
  TRows Rows("qry",
             {Def("ID", ftInteger), Def("NOME", ftString), Def("SECRET", ftString, false),
              Def("DT", ftDate), Def("Valor Pago", ftFloat)},
             {{std::int32_t{7}, TValue{}, std::string("x"), TDate{2024, 1, 31}, 10.5}});
  EXPECT_EQ(Object(Rows), R"({"id":7,"nome":null,"dt":"2024-01-31","valorpago":10.5})");
}

TEST(JsonDataSetWriter, EmptyResultsGiveEmptyArrayAndEmptyObject) {
  TRows List("qry", {Def("A", ftInteger), Def("B", ftString)});
  TRows Single("qry", {Def("A", ftString)});
  EXPECT_EQ(Array(List), "[]");
  EXPECT_EQ(Array(Single), "[]");
  EXPECT_EQ(Object(List), "{}");
}

TEST(JsonDataSetWriter, EveryTypeHasItsForm) {
  const std::string Bytes("\x00\xAB\xFF", 3);
  const std::string LongBlob(100, '\x7F');  // long enough for a MIME encoder to break the line
  struct TCase {
    TFieldType Type;
    TValue Value;
    std::string Json;
  } Cases[] = {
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
      {ftBytes, TBytes{Bytes}, R"("00ABFF")"},
      {ftVarBytes, TBytes{""}, R"("")"},
      {ftBlob, TBytes{"hello"}, R"("aGVsbG8=")"},
      {ftBlob, TBytes{LongBlob}, "\"" + Repeat("f39/", 33) + "fw==\""},
      {ftFixedChar, std::string("AB"), R"("AB")"},
      {ftMemo, std::string("a\"b\\c\nd\te\x01"), R"("a\"b\\c\nd\te\u0001")"},
      {ftWideMemo, std::string("N\xC3\xA3o \xE2\x82\xAC"), "\"N\xC3\xA3o \xE2\x82\xAC\""},
      {ftString, std::string("bad \xE3 byte \xC0\xAF end"),
       "\"bad \xEF\xBF\xBD byte \xEF\xBF\xBD\xEF\xBF\xBD end\""},
      {ftDateTime, TValue{}, "null"},
  };
  for (const auto& Case : Cases) {
    TRows Rows("qry", {Def("V", Case.Type), Def("K", ftInteger)}, {{Case.Value, std::int32_t{1}}});
    const std::string Json = Object(Rows);
    EXPECT_EQ(Json, R"({"v":)" + Case.Json + R"(,"k":1})") << FieldTypeName(Case.Type);
    EXPECT_NO_THROW(boost::json::parse(Json)) << Json;  // also proves the text is valid UTF-8
  }
}

TEST(JsonDataSetWriter, NumbersReadBackToTheSameDouble) {
  const double Values[] = {0.1 + 0.2, 1e-300, 123456789.123, -2.5e22, 5e-324, 1.0 / 3};
  std::vector<TRow> Rows;
  for (double Value : Values) Rows.push_back({Value, std::int32_t{0}});
  TRows Source("qry", {Def("V", ftFloat), Def("K", ftInteger)}, Rows);
  const auto Parsed = boost::json::parse(Array(Source)).as_array();
  ASSERT_EQ(Parsed.size(), std::size(Values));
  for (std::size_t I = 0; I < Parsed.size(); ++I)
    EXPECT_EQ(boost::json::value_to<double>(Parsed[I].at("v")), Values[I]);
}

TEST(JsonDataSetWriter, OneFieldListHoldsBareValuesAndNullsAsTheFieldsEmptyValue) {
  struct TCase {
    TFieldType Type;
    TValue Value;
    std::string Json;
  } Cases[] = {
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
  for (const auto& Case : Cases) {
    TRows Rows("qry", {Def("NOME", Case.Type)}, {{Case.Value}, {TValue{}}});
    EXPECT_EQ(Array(Rows), Case.Json) << FieldTypeName(Case.Type);
  }
}

TEST(JsonDataSetWriter, TypesWithoutAnAnswerFormFail) {
  const std::string Message = "Cannot find type for field \"nome_x\"";
  for (TFieldType Type : {ftFixedChar, ftWord, ftByte, ftExtended, ftUnknown}) {
    TRows Single("qry", {Def("NOME_X", Type)}, {{std::string("A")}});
    EXPECT_EQ(ErrorOf(Single), Message) << "one-field list of " << FieldTypeName(Type);
  }
  TRows Record("qry", {Def("ID", ftInteger), Def("NOME_X", ftUnknown)}, {{std::int32_t{1}, 1.0}});
  EXPECT_EQ(ErrorOf(Record), Message);
}

TEST(JsonDataSetWriter, DetailsNestPerMasterRowOnlyWhenTheyHaveRowsAndVisibleFields) {
  TRows Master("qryEmpenho", {Def("PKEMP", ftInteger), Def("NOTE", ftString)},
               {{std::int32_t{1}, std::string("a")}, {std::int32_t{2}, std::string("b")}});
  TRows Liquidacoes("qryLiquidacoes", {Def("NUMERO", ftInteger)});
  Liquidacoes.PerMasterRow({{{std::int32_t{10}}, {std::int32_t{11}}}, {}});
  TRows Itens("mtItens Pagos", {Def("ITEM", ftInteger), Def("Q", ftFloat)});
  Itens.PerMasterRow({{}, {{std::int32_t{5}, 1.5}}});
  TRows Hidden("qryHidden", {Def("X", ftInteger, false)});
  Hidden.PerMasterRow({{{std::int32_t{1}}}, {{std::int32_t{1}}}});
  TRows Unnamed("", {Def("U", ftString)});
  Unnamed.PerMasterRow({{{std::string("u1")}}, {{std::string("u2")}}});
  Master.AddDetail(Liquidacoes).AddDetail(Itens).AddDetail(Hidden).AddDetail(Unnamed);

  EXPECT_EQ(Array(Master), R"([{"pkemp":1,"note":"a","liquidacoes":[{"numero":10},{"numero":11}],)"
                           R"("dataset_name_not_defined_1":[{"u":"u1"}]},)"
                           R"({"pkemp":2,"note":"b","itenspagos":[{"item":5,"q":1.5}],)"
                           R"("dataset_name_not_defined_1":[{"u":"u2"}]}])");
}

TEST(JsonDataSetWriter, DetailAnswerIsTheCurrentRecordWithItsNestedDetails) {
  TRows Master("qryEmpenho", {Def("PKEMP", ftInteger), Def("V", ftFloat)},
               {{std::int32_t{1}, 2.0}});
  TRows Parcelas("qryParcelas", {Def("PARCELA", ftInteger), Def("V", ftFloat)});
  Parcelas.PerMasterRow({{{std::int32_t{1}, 1.0}}});
  TRows Notas("", {Def("NOTA", ftString), Def("SERIE", ftString)});
  Notas.PerMasterRow({{{std::string("N1"), TValue{}}}});
  TRows Vazia("", {Def("X", ftString), Def("Y", ftString)});
  Parcelas.AddDetail(Vazia).AddDetail(Notas);
  Master.AddDetail(Parcelas);
  EXPECT_EQ(Object(Master), R"({"pkemp":1,"v":2,"parcelas":[{"parcela":1,"v":1,)"
                            R"("dataset_name_not_defined_1":[{"nota":"N1","serie":null}]}]})");
}

TEST(JsonDataSetWriter, DetailNamesDropOnePrefixThenBlanksAndCase) {
  EXPECT_EQ(DetailArrayName("qryLiquidacoes"), "liquidacoes");
  EXPECT_EQ(DetailArrayName("mtItens Nota"), "itensnota");
  EXPECT_EQ(DetailArrayName("mtqryX"), "qryx");
  EXPECT_EQ(DetailArrayName("Pagamentos"), "pagamentos");
}

}  // namespace
}  // namespace vorn::test

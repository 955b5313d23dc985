#include "Csv.DataSetWriter.h"

#include <limits>

namespace vorn::platform {

TCsvRowWriter::TCsvRowWriter(IRowSource& ASource) : FSource(&ASource) {}

TCsvRowWriter::TCsvRowWriter(TQuery& AQuery)
    : FOwnSource(RowsOf(AQuery)), FSource(FOwnSource.get()) {}

TCsvRowWriter::~TCsvRowWriter() = default;

bool TCsvRowWriter::Write(std::string& AOut, std::size_t AUntil, bool& AFirst) {
  IRowSource& source = *FSource;
  const int count = source.FieldCount();
  if (AFirst) {
    bool first = true;
    for (int i = 0; i < count; ++i) {
      if (!source.Field(i).Visible) continue;
      if (!first) AOut += ',';
      first = false;
      AppendCsvField(AOut, JsonMemberName(source.Field(i).Name));
    }
    AOut += "\r\n";
    AFirst = false;
  }
  for (; !source.Eof(); source.Next()) {
    if (AOut.size() >= AUntil) return false;
    bool first = true;
    for (int i = 0; i < count; ++i) {
      const TFieldDef& field = source.Field(i);
      if (!field.Visible) continue;
      if (!first) AOut += ',';
      first = false;
      FField.clear();
      AppendPlainValue(FField, field, source.Value(i));
      AppendCsvField(AOut, FField);
    }
    AOut += "\r\n";
  }
  return true;
}

void ToCsv(IRowSource& ASource, std::string& AOut) {
  bool first = true;
  TCsvRowWriter(ASource).Write(AOut, std::numeric_limits<std::size_t>::max(), first);
}

void AppendCsvField(std::string& AOut, std::string_view AText) {
  if (AText.find_first_of(",\"\r\n") == std::string_view::npos) {
    AOut.append(AText);
    return;
  }
  AOut += '"';
  for (std::size_t at; (at = AText.find('"')) != std::string_view::npos;
       AText.remove_prefix(at + 1))
    AOut.append(AText.substr(0, at + 1)).append(1, '"');
  AOut.append(AText);
  AOut += '"';
}

}  // namespace vorn::platform

/*
 * Writes the rows of an IRowSource as CSV text, advancing the source as it goes. Write can stop at
 * a size limit and go on in a later call, since the position lives in the source and the header
 * state in the caller's flag; ToCsv is the same loop without a limit.
 */
#include "Csv.DataSetWriter.h"

#include <limits>

namespace vorn::platform {
namespace {

bool NeedsQuotes(std::string_view AText) {
  for (char c : AText)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

}  // namespace

TCsvRowWriter::TCsvRowWriter(IRowSource& ASource) : FSource(&ASource) {}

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
    // Checked before each row, so rows are never cut and the last one may run past AUntil. The
    // caller must empty AOut between calls: if it is already full, no row is written.
    if (AOut.size() >= AUntil) return false;
    const std::size_t row = AOut.size();
    bool first = true;
    for (int i = 0; i < count; ++i) {
      const TFieldDef& field = source.Field(i);
      if (!field.Visible) continue;
      if (!first) AOut += ',';
      first = false;
      // Written in place, and quoted afterwards in the rare case that it needs it.
      const std::size_t start = AOut.size();
      AppendPlainValue(AOut, field, source.Value(i));
      if (NeedsQuotes(std::string_view(AOut).substr(start))) {
        // The text is copied out first because AppendCsvField writes to AOut and cannot read from
        // a view into it.
        FField.assign(AOut, start);
        AOut.resize(start);
        AppendCsvField(AOut, FField);
      }
    }
    // A row of one empty field is written "", not as an empty line that readers skip.
    if (AOut.size() == row) AOut += "\"\"";
    AOut += "\r\n";
  }
  return true;
}

void ToCsv(IRowSource& ASource, std::string& AOut) {
  bool first = true;
  TCsvRowWriter(ASource).Write(AOut, std::numeric_limits<std::size_t>::max(), first);
}

void AppendCsvField(std::string& AOut, std::string_view AText) {
  if (!NeedsQuotes(AText)) {
    AOut.append(AText);
    return;
  }
  AOut += '"';
  // Each step copies up to and including a quote, then adds a second one: a"b becomes a"" and then
  // b, inside the outer quotes.
  for (std::size_t at; (at = AText.find('"')) != std::string_view::npos;
       AText.remove_prefix(at + 1))
    AOut.append(AText.substr(0, at + 1)).append(1, '"');
  AOut.append(AText);
  AOut += '"';
}

}  // namespace vorn::platform

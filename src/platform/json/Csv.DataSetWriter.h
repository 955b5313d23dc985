#pragma once
// Query results as CSV text (RFC 4180), for lists taken into spreadsheets: a header row of the
// JSON member names of the visible fields in field order, then one row a record, each value the
// text its JSON member holds (JsonMemberName, AppendPlainValue): dates YYYY-MM-DD, numbers with a
// dot, true or false, null an empty field. Fields are separated by commas and rows end in CRLF; a
// field holding a comma, a double quote, CR or LF is quoted, its quotes doubled. Detail datasets
// are not written: a row of a table cannot nest them.

#include "Json.DataSetWriter.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::platform {

// A list written a piece at a time, for answers sent while their rows are still being read.
class TCsvRowWriter {
 public:
  explicit TCsvRowWriter(IRowSource& ASource);  // ASource outlives the writer
  ~TCsvRowWriter();
  TCsvRowWriter(const TCsvRowWriter&) = delete;
  TCsvRowWriter& operator=(const TCsvRowWriter&) = delete;

  // Appends the header row when AFirst (and clears it), then the rows from the current one on
  // until AOut holds AUntil bytes or the rows run out; true when they ran out. The rows of several
  // sources make one table when the same AFirst is handed to the writer of each in turn.
  bool Write(std::string& AOut, std::size_t AUntil, bool& AFirst);

 private:
  IRowSource* FSource;
  std::string FField;  // a value that needs quotes, kept for its capacity
};

// Every row of ASource from the current one, after the header row.
void ToCsv(IRowSource& ASource, std::string& AOut);

// AText as one CSV field: as it is, or quoted with its quotes doubled when it holds a comma, a
// quote, CR or LF.
void AppendCsvField(std::string& AOut, std::string_view AText);

}  // namespace vorn::platform

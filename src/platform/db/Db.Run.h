#pragma once
// Running statements on a connection: the form they are sent in ("?" markers, values in marker
// order), a result read forward row by row, and statements without a result.

#include "Db.Connection.Impl.h"
#include "Db.Cursor.h"
#include "Db.SqlText.h"
#include "Db.Statement.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::platform {

// What goes to the server: the text with "?" markers, the offset of each in it and its value.
struct TSentStatement {
  const std::string& Text;
  const std::vector<std::size_t>& Marks;
  std::vector<const TValue*> Values;
};

// A statement with its ":name" markers replaced by "?" and one value per distinct name, SQL NULL
// until bound.
class TBoundStatement {
 public:
  explicit TBoundStatement(std::string_view AText);
  // AStatement's text with its bindings; a binding that no marker names fails with
  // "Parameter 'X' not found".
  explicit TBoundStatement(const TStatement& AStatement);

  const std::string& Text() const { return FText; }  // as sent
  // The distinct name AName stands for (case-insensitive); npos when no marker names it.
  std::size_t NameIndex(std::string_view AName) const;
  void Bind(std::size_t ANameIndex, TValue AValue) { FValues[ANameIndex] = std::move(AValue); }
  TSentStatement Sent() const;  // valid while this statement is

 private:
  std::string FText;
  std::vector<std::size_t> FMarks;
  std::vector<std::string> FNames;  // upper case
  std::vector<TValue> FValues;      // of each name
  std::vector<std::size_t> FMarkerName;
};

// A result being read: the prepared statement, its result set and the row buffer.
struct TOpenResult {
  TDbConnection::TImpl* Connection = nullptr;
  Firebird::ITransaction* Transaction = nullptr;  // the connection's, explicit or for reading
  std::shared_ptr<TPreparedStatement> Statement;
  TFbHandle<Firebird::IResultSet> Results;
  std::vector<std::size_t> FieldColumn;  // result column of each field
  std::vector<unsigned char> Buffer;
  bool Declared = false;  // the fields are the declared ones: values convert to their types

  ~TOpenResult() {
    Results.Reset();  // before the statement goes back to the cache
  }
};

// What an opened result shows: its fields and its first row (nulls when it has none).
struct TResultRow {
  std::vector<TFieldDef> Fields;
  std::vector<TValue> Values;
  bool HasRow = false;
};

// Runs AStatement on AConnection (opened by its caller) in the connection's reading transaction
// and reads its first row into ARow, retrying once on a connection found broken. With ADeclared,
// the fields are those, mapped to result columns by name; otherwise the result's columns. AName
// names the result in errors.
std::unique_ptr<TOpenResult> OpenResult(TDbConnection::TImpl& AConnection,
                                        const TSentStatement& AStatement, const std::string& AName,
                                        const std::vector<TFieldDef>& ADeclared, TResultRow& ARow);
// Reads the next row into AValues; false at the end, when the result set is let go. A failure
// marks the connection's user as failed.
bool FetchRow(TOpenResult& AResult, const std::vector<TFieldDef>& AFields,
              std::vector<TValue>& AValues);
// Runs AStatement without a result set in the connection's transaction, or in one of its own that
// it commits; the number of rows changed.
long ExecuteSent(TDbConnection::TImpl& AConnection, const TSentStatement& AStatement,
                 TTextFit AFit);
// Where values of a statement on APhysical in ATransaction are read and written.
TFbContext ContextOf(TPhysicalConnection& APhysical, Firebird::ITransaction* ATransaction);
// Prepares AText on the connection without running it.
void PrepareText(TDbConnection::TImpl& AConnection, const std::string& AText);

}  // namespace vorn::platform

#pragma once
// The rows of a statement read forward on a connection, with detail cursors that follow its
// current row. What to run is a value (TCursorSpec); the cursor is the running result.

#include "Db.Statement.h"
#include "Db.Types.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn::platform {

class TDbConnection;

struct TCursorSpec {
  std::string Name;  // names the result in errors and the detail arrays of answers
  TStatement Statement;
  // When given, only these fields appear, mapped to result columns by name and converted to their
  // types; otherwise the result's columns do.
  std::vector<TFieldDef> Fields;
  // A detail shows the rows of the master's current row: the value of each master field goes to
  // the detail parameter at the same position (replacing a binding of that name).
  struct TDetail;
  std::vector<TDetail> Details;
};

struct TCursorSpec::TDetail {
  TCursorSpec Spec;
  std::vector<std::string> MasterFields;
  std::vector<std::string> DetailParams;
};

class TCursor {
 public:
  // Runs ASpec on AConnection (opened when needed) in the connection's transaction, or in a short
  // read-only read-committed one, positioned on the first row; the details follow that row (a
  // master without rows gives its details nulls). Errors are EDatabaseError.
  TCursor(TDbConnection& AConnection, const TCursorSpec& ASpec);
  ~TCursor();
  TCursor(const TCursor&) = delete;
  TCursor& operator=(const TCursor&) = delete;
  // The cursor goes on reading through the new object; the moved-from one may only be destroyed.
  TCursor(TCursor&&) noexcept;
  TCursor& operator=(TCursor&&) noexcept;

  const std::string& Name() const;
  bool Eof() const;
  void Next();         // the details follow the new row
  long RecNo() const;  // 1-based number of the current row, 0 when empty

  int FieldCount() const;
  const TFieldDef& Field(int AIndex) const;
  int FieldIndex(const std::string& AName) const;  // case-insensitive, -1 when absent
  const TValue& Value(int AIndex) const;
  const TValue& FieldValue(const std::string& AName) const;  // throws when absent

  int DetailCount() const;
  TCursor& Detail(int AIndex);

  struct TImpl;

 private:
  struct TUnopened {};
  TCursor(TDbConnection& AConnection, const TCursorSpec& ASpec, TUnopened);  // a detail
  std::unique_ptr<TImpl> FImpl;
};

// How a text value meets a parameter declared shorter than the value.
enum class TTextFit {
  // The parameter is widened to the value: a comparison with a longer text finds no row.
  Widen,
  // The value must fit, as when it is stored: a longer one fails with the client's truncation
  // error.
  Exact,
};

// Runs a statement without a result set in the connection's transaction, or in one of its own that
// it commits (AConnection opened when needed); the number of rows it changed.
long Execute(TDbConnection& AConnection, const TStatement& AStatement,
             TTextFit AFit = TTextFit::Widen);

// Prepares a statement on AConnection (opened when needed) without running it: one the database's
// schema does not allow fails with its EDatabaseError.
void Prepare(TDbConnection& AConnection, const TStatement& AStatement);

}  // namespace vorn::platform

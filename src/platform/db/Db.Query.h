#pragma once
// A query with SQL lines, "!name" macros, named ":params", declared typed fields, a fetch window,
// master-detail links and a cached insert. Everything but Open/ExecSQL/ApplyUpdates is in memory,
// so statement text, macros, parameters and fields can be prepared and inspected without a server.

#include "Db.SqlText.h"
#include "Db.Statement.h"
#include "Db.Types.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::platform {

class TDbConnection;

struct TParam {
  std::string Name;                             // as first written in the text
  TFieldType DataType = TFieldType::ftUnknown;  // type the value is bound with
  TValue Value;                                 // monostate: bound as SQL NULL
  bool Assigned = false;
};

struct TMacro {
  std::string Name;   // as written after "!"
  std::string Value;  // raw text substituted for "!name"; empty by default
};

enum class TDataSetState { dsInactive, dsBrowse, dsInsert };

class TQuery {
 public:
  explicit TQuery(std::string AName = "");
  ~TQuery();
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;

  const std::string& Name() const;  // component name, e.g. "qryLiquidacoes"
  TQuery& Connection(TDbConnection* AConnection);
  TDbConnection* Connection() const;

  // ---- Statement text ----
  // The lines, joined with "\n", form the text. Changing lines or macro values re-derives the
  // macro and parameter lists from the text; values already set on parameters that remain are kept.
  // SQL resets the slots to their defaults (a plain statement: neither a where clause nor an
  // ordering); a statement with either declares it with Slots.
  TQuery& SQL(const std::vector<std::string>& ALines);
  TQuery& AddLine(std::string ALine);
  TQuery& AddLines(const std::vector<std::string>& ALines);  // one text change for all of them
  const std::vector<std::string>& Lines() const;
  std::string Text() const;           // lines joined with "\n", macros not substituted
  std::string Expanded() const;       // macros substituted, no fetch window
  std::string StatementText() const;  // what Open sends: Expanded plus the fetch window
  TQuery& Slots(const TStatementSlots& ASlots);
  const TStatementSlots& Slots() const;

  // ---- Macros ("!name" in the text; names compare without regard to case) ----
  bool HasMacro(const std::string& AName) const;
  // Throws when absent. The parameters follow a value changed through the reference until they
  // are next read; a later change needs the reference asked for again (or SetMacro).
  TMacro& MacroByName(const std::string& AName);
  TQuery& SetMacro(const std::string& AName, std::string AValue);
  const std::vector<TMacro>& Macros() const;

  // ---- Parameters (":name" in the expanded text, case-insensitive; a name may repeat; nothing
  // inside string literals, quoted identifiers or comments counts). They are derived from the text
  // once per change of it, and found by name without a search. ----
  TParam* FindParam(const std::string& AName);
  TParam& ParamByName(const std::string& AName);  // throws "Parameter 'X' not found"
  TQuery& SetParam(const std::string& AName, TValue AValue, TFieldType AType);
  const std::vector<TParam>& Params() const;

  // ---- Declared fields (persistent fields). When any are declared, only they appear in the
  // result, mapped to result columns by name and converted to the declared type. When none are
  // declared, the fields come from the statement's result columns at Open. ----
  TQuery& AddField(TFieldDef ADef);
  const std::vector<TFieldDef>& FieldDefs() const;
  const TFieldDef* FindFieldDef(const std::string& AName) const;  // case-insensitive

  TFetchOptions& FetchOptions();

  // ---- Master-detail: this query shows the rows of the master's current row. Each name of
  // AMasterFields (";"-separated) is a master field whose value goes to the detail parameter of
  // the same position in ADetailParams. The master refreshes its details on Open and Next. ----
  TQuery& MasterSource(TQuery* AMaster, const std::string& AMasterFields,
                       const std::string& ADetailParams);
  TQuery* Master() const;
  const std::vector<TQuery*>& Details() const;

  // ---- Running ----
  // Open runs the expanded text (plus "ROWS a TO b" / "ROWS n" from the fetch window) in the
  // connection's transaction, or in a short read-only read-committed one, and positions on the
  // first row. Fetching is forward-only.
  void Open();
  void Close();
  bool Active() const;
  TDataSetState State() const;
  bool Eof() const;
  void Next();
  long RecNo() const;  // 1-based number of the current row, 0 when empty
  void ExecSQL();      // statements without a result set; returns after the work is done
  void Prepare();      // prepares the expanded text on the connection without running it
  long RowsAffected() const;

  // ---- Current row ----
  int FieldCount() const;  // after Open
  const TFieldDef& Field(int AIndex) const;
  int FieldIndex(const std::string& AName) const;  // case-insensitive, -1 when absent
  const TValue& Value(int AIndex) const;
  const TValue& FieldValue(const std::string& AName) const;  // throws when absent

  // ---- Cached insert: Append a record, set values, Post, then ApplyUpdates writes the posted
  // records with INSERT into UpdateTableName (default: the first table after "from") in the
  // connection's transaction. A row the database rejects raises its EDatabaseError. ----
  TQuery& UpdateTableName(std::string ATable);
  void Append();
  void SetFieldValue(const std::string& AName, TValue AValue);
  void Post();
  void Cancel();
  int PendingUpdates() const;
  void ApplyUpdates();

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace vorn::platform

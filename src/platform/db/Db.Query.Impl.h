#pragma once
// State of a TQuery shared by its in-memory part (Db.Query.cpp) and its running part
// (Db.Query.Run.cpp).

#include "Db.Connection.Impl.h"
#include "Db.Query.h"
#include "Db.SqlText.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorn::platform {

struct TOpenResult;  // open statement and result set of a running query

struct TQuery::TImpl final : IOpenResult {
  TQuery* Self = nullptr;
  std::string Name;
  TDbConnection* Connection = nullptr;

  std::shared_ptr<const TSqlLines> Sql;  // lines, their joined text and its "!" markers
  std::vector<TMacro> Macros;
  TStatementSlots Slots;
  // Parameters follow the expanded text; ParamsSource is the text they were derived from, unless
  // ParamsFromJoined says it was the joined lines, as no macros were there to expand. They are
  // derived again only after the lines changed or a macro value may have (MacrosTouched).
  mutable std::vector<TParam> Params;
  mutable std::unordered_map<std::string, std::size_t> ParamIndex;  // upper-case name -> Params
  mutable TSqlMarkers ParamMarkers;  // ":" markers of the text the parameters were derived from
  mutable std::vector<std::size_t> MarkerParams;  // the parameter of each marker, in Params
  mutable std::string ParamsSource;
  mutable bool ParamsDerived = false;
  mutable bool ParamsFromJoined = false;
  mutable bool MacrosTouched = false;

  std::vector<TFieldDef> FieldDefs;
  TFetchOptions Fetch;

  TQuery* Master = nullptr;
  std::vector<std::string> MasterFields;
  std::vector<std::string> DetailParams;
  std::vector<TQuery*> Details;

  std::string UpdateTable;

  // Running state.
  bool Active = false;
  TDataSetState State = TDataSetState::dsInactive;
  std::vector<TFieldDef> Fields;  // the fields of the open result
  std::vector<TValue> Row;        // current row, or the record being inserted
  bool Eof = true;
  long RecNo = 0;
  long RowsAffected = -1;
  struct TPendingRow {
    std::vector<TValue> Values;
    std::vector<bool> Assigned;  // only assigned fields are written, so defaults apply
  };
  std::vector<TPendingRow> Pending;  // posted, not yet applied inserts
  std::vector<bool> RowAssigned;     // of the record being appended
  std::vector<TValue> BrowseRow;     // the current row while a record is appended
  bool IdentitiesMarked = false;     // auto-increment fields of the update table looked up
  std::unique_ptr<TOpenResult> Cursor;

  TImpl();
  ~TImpl();
  bool AtEnd() const override { return Eof; }
  void Close() override { Self->Close(); }
  static TImpl& Of(const TQuery& AQuery) { return *AQuery.FImpl; }

  const std::string& Text() const { return Sql->Text; }
  std::string Expanded() const;
  std::string StatementText() const;  // expanded text plus the fetch window
  void SetLines(const std::vector<std::string>& ALines);
  void DeriveMacros();
  void DeriveParams() const;
  TParam* FindParam(std::string_view AName) const;  // in the derived parameters
  void MarkIdentities();  // makes the update table's identity columns read-only
  void RefreshDetails();  // reopens the details for the current row
  void Unlink();          // leaves master and details before destruction
};

}  // namespace vorn::platform

// The running part of TQuery: Open, fetching, master-detail refresh, ExecSQL and ApplyUpdates.
#include "Db.Connection.Impl.h"
#include "Db.Error.h"
#include "Db.Query.Impl.h"
#include "Db.Run.h"
#include "Db.SqlText.h"
#include "Firebird.Values.h"
#include "Text.h"

#include <algorithm>

namespace vorn::platform {

using namespace Firebird;

// Constructor and destructor are defined here because the unique_ptr in Cursor needs the complete
// TOpenResult, which the shared header only declares.
TQuery::TImpl::TImpl() = default;
TQuery::TImpl::~TImpl() = default;

namespace {

// The statement with ":name" markers replaced by "?" and the values in marker order.
struct TPositional {
  std::string Text;
  // These point into the query's Params, so the parameters must not be derived again while a
  // TPositional is in use.
  std::vector<const TValue*> Values;
  std::vector<std::size_t> Marks;  // offset of each "?" in Text
};

// AText is the expanded text the parameters were derived from, or that text with the fetch window
// after it, which holds no markers.
TPositional ToPositional(const std::string& AText, const TQuery::TImpl& AQuery) {
  const auto& params = AQuery.Self->Params();  // derives the markers when the text changed
  const auto& markers = *AQuery.ParamMarkers;
  TPositional result;
  result.Values.reserve(markers.size());
  result.Marks.reserve(markers.size());
  std::size_t done = 0;
  // "a = :ID or b = :ID" becomes "a = ? or b = ?" with Marks 4 and 13, and Values holds the same
  // parameter's value twice. Marks are offsets in the new text, so each is taken before its "?" is
  // added.
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const auto& marker = markers[i];
    result.Text.append(AText, done, marker.Pos - done);
    result.Marks.push_back(result.Text.size());
    result.Text += '?';
    done = marker.Pos + marker.Length;
    result.Values.push_back(&params[AQuery.MarkerParams[i]].Value);
  }
  result.Text.append(AText, done);
  return result;
}

// The table column a field writes to: its origin's last part, else its name.
std::string ColumnOf(const TFieldDef& AField) {
  // An origin "E.FIRST_NAME" gives FIRST_NAME; a name without a dot is used whole.
  const auto& source = AField.Origin.empty() ? AField.Name : AField.Origin;
  const auto dot = source.rfind('.');
  return dot == std::string::npos ? source : source.substr(dot + 1);
}

// Opens the connection before handing out its implementation, so a query can be run without
// opening the connection first.
TDbConnection::TImpl& ConnectionOf(const TQuery::TImpl& AQuery) {
  if (!AQuery.Connection) throw EDatabaseError("Query '" + AQuery.Name + "' has no connection");
  AQuery.Connection->Open();
  return AQuery.Connection->Impl();
}

}  // namespace

// ---- Opening and fetching ----

void TQuery::Open() {
  // An open query is not run again: new parameter values take effect only after Close and another
  // Open.
  if (FImpl->Active) return;
  auto& connection = ConnectionOf(*FImpl);
  const auto statement = ToPositional(FImpl->StatementText(), *FImpl);
  TResultRow row;
  // The query's state changes only once this has succeeded, so a statement that fails leaves the
  // query inactive and untracked.
  FImpl->Cursor = OpenResult(connection, {statement.Text, statement.Marks, statement.Values},
                             FImpl->Name, FImpl->FieldDefs, row);
  FImpl->Fields = std::move(row.Fields);
  FImpl->Row = std::move(row.Values);
  connection.Track(FImpl.get());
  FImpl->Active = true;
  FImpl->State = TDataSetState::dsBrowse;
  FImpl->IdentitiesMarked = false;
  FImpl->Eof = !row.HasRow;
  FImpl->RecNo = row.HasRow ? 1 : 0;
  // Must come last: it reads Fields, Row and RecNo. It also runs for an empty result, where RecNo
  // 0 makes it pass nulls to the details.
  FImpl->RefreshDetails();
}

void TQuery::Close() {
  // Details go first, and each closes its own details in turn. This runs for an inactive query
  // too, which is why Untrack below is tied to Active.
  for (auto* detail : FImpl->Details) detail->Close();
  if (FImpl->Connection && FImpl->Active) FImpl->Connection->Impl().Untrack(FImpl.get());
  FImpl->Cursor.reset();
  FImpl->Active = false;
  FImpl->State = TDataSetState::dsInactive;
  FImpl->Eof = true;
  FImpl->RecNo = 0;
  FImpl->Fields.clear();
  FImpl->Row.clear();
  // Inserts that were posted but not applied are dropped here, so ApplyUpdates has to come before
  // Close.
  FImpl->Pending.clear();
}

void TQuery::Next() {
  if (!FImpl->Active) throw EDatabaseError("Query '" + FImpl->Name + "' is not open");
  if (FImpl->State == TDataSetState::dsInsert) Post();
  if (FImpl->Eof) return;
  // With three rows, Open leaves RecNo at 1 and two calls bring it to 3; the next call sets Eof,
  // keeps RecNo at 3 and leaves the details as they are.
  if (!FetchRow(*FImpl->Cursor, FImpl->Fields, FImpl->Row)) {
    FImpl->Eof = true;
    return;
  }
  ++FImpl->RecNo;
  FImpl->RefreshDetails();
}

void TQuery::TImpl::RefreshDetails() {
  for (auto* detail : Details) {
    auto& d = *detail->FImpl;
    for (std::size_t i = 0; i < d.MasterFields.size(); ++i) {
      const auto index = Self->FieldIndex(d.MasterFields[i]);
      if (index < 0)
        throw EDatabaseError("Master field '" + d.MasterFields[i] + "' not found in '" + Name +
                             "'");
      const auto type = Fields[static_cast<std::size_t>(index)].DataType;
      // The field's type is passed even without a current row, so the null value still arrives
      // typed.
      detail->SetParam(d.DetailParams[i],
                       RecNo > 0 ? Row[static_cast<std::size_t>(index)] : TValue{}, type);
    }
    // Open does nothing on an active query, so the detail has to be closed for the new values to
    // be used. Its own Open then refreshes the next level down.
    detail->Close();
    if (!d.Connection) d.Connection = Connection;
    detail->Open();
  }
}

// ---- Statements without a result set ----

void TQuery::ExecSQL() {
  auto& connection = ConnectionOf(*FImpl);
  // Uses the expanded text without the fetch window, which Open alone adds through StatementText.
  const auto statement = ToPositional(Expanded(), *FImpl);
  FImpl->RowsAffected =
      ExecuteSent(connection, {statement.Text, statement.Marks, statement.Values});
}

void TQuery::Prepare() {
  auto& connection = ConnectionOf(*FImpl);
  PrepareText(connection, ToPositional(Expanded(), *FImpl).Text);
}

// ---- Cached inserts ----

void TQuery::TImpl::MarkIdentities() {
  if (IdentitiesMarked || !Connection || !Connection->Connected()) return;
  // Set before the lookup, so the system tables are asked once for each Open, however many records
  // are appended.
  IdentitiesMarked = true;
  const auto table = UpdateTable.empty() ? FirstTableAfterFrom(Expanded()) : UpdateTable;
  if (table.empty()) return;
  TQuery lookup("IdentityColumns");
  // RDB$FIELD_NAME is a blank-padded column, so it is trimmed before being compared with the field
  // names.
  lookup.Connection(Connection)
      .SQL({"select trim(RDB$FIELD_NAME) as NAME from RDB$RELATION_FIELDS",
            "where RDB$RELATION_NAME = :TABLE_NAME and RDB$IDENTITY_TYPE is not null"});
  // Firebird stores unquoted names in upper case, so the table name is raised to match.
  lookup.SetParam("TABLE_NAME", Upper(table), TFieldType::ftString);
  for (lookup.Open(); !lookup.Eof(); lookup.Next()) {
    const auto& column = std::get<std::string>(lookup.Value(0));
    for (auto& field : Fields)
      if (SameText(ColumnOf(field), column)) field.ReadOnly = field.AutoIncrement = true;
  }
}

void TQuery::ApplyUpdates() {
  if (FImpl->State == TDataSetState::dsInsert) Post();
  if (FImpl->Pending.empty()) return;
  const auto table =
      FImpl->UpdateTable.empty() ? FirstTableAfterFrom(Expanded()) : FImpl->UpdateTable;
  // Table and column names cannot be sent as parameters and go into the text itself, so both must
  // pass IsIdentifier.
  if (!IsIdentifier(table))
    throw EDatabaseError("Query '" + FImpl->Name + "' has no table to insert into");
  auto& connection = ConnectionOf(*FImpl);
  auto& physical = *connection.Physical;
  TFbHandle<ITransaction> own;
  // Without a transaction on the connection, all pending rows share one started here. Otherwise
  // they join the open one, and its commit is left to whoever controls it.
  if (!connection.Transaction) own = physical.StartTransaction(false);
  auto* transaction = own ? own.Get() : connection.Transaction.Get();
  TFbStatus status(physical.Client());
  try {
    for (const auto& pending : FImpl->Pending) {
      std::string columns, marks;
      std::vector<const TValue*> values;
      for (std::size_t i = 0; i < FImpl->Fields.size(); ++i) {
        const auto& field = FImpl->Fields[i];
        if (field.ReadOnly || field.AutoIncrement || !pending.Assigned[i]) continue;
        const auto column = ColumnOf(field);
        if (!IsIdentifier(column)) throw EDatabaseError("Invalid column name '" + column + "'");
        columns += (columns.empty() ? "" : ", ") + column;
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(&pending.Values[i]);
      }
      // With NAME and CITY assigned the text is "insert into T (NAME, CITY) values (?, ?)"; with
      // nothing assigned, "insert into T default values" still creates the row.
      const auto text = columns.empty()
                            ? "insert into " + table + " default values"
                            : "insert into " + table + " (" + columns + ") values (" + marks + ")";
      // Rows with the same assigned columns produce the same text. The statement is let go at the
      // end of each pass, so the next such row can take it from the cache.
      const auto prepared = physical.Prepare(text, transaction);
      auto input = BuildInput(prepared->Input.Get(), prepared->InputColumns, values,
                              ContextOf(physical, transaction));
      prepared->Statement->execute(&status, transaction, input.Meta.Get(), input.Buffer.data(),
                                   nullptr, nullptr);
    }
    if (own) {
      own->commit(&status);
      // After the commit the transaction is finished, so the handle gives it up and does not try
      // to roll it back.
      own.Release();
    }
  } catch (const EDatabaseError& e) {
    connection.Failed = true;
    if (e.ConnectionBroken) physical.Broken = true;
    throw;  // own rolls back; the rows stay pending
  }
  FImpl->Pending.clear();
}

}  // namespace vorn::platform

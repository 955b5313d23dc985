// The running part of TQuery: Open, fetching, master-detail refresh, ExecSQL and ApplyUpdates.
#include "Db.Connection.Impl.h"
#include "Db.Error.h"
#include "Db.Query.Impl.h"
#include "Db.SqlText.h"
#include "Firebird.Values.h"
#include "Text.h"

#include <algorithm>

namespace vorn::platform {

using namespace Firebird;

struct TQueryCursor {
  TDbConnection::TImpl* Connection = nullptr;
  ITransaction* Transaction = nullptr;  // the connection's, explicit or for reading
  std::shared_ptr<TPreparedStatement> Statement;
  TFbHandle<IResultSet> Results;
  const std::vector<TFbColumn>* Columns = nullptr;  // the statement's result columns
  std::vector<std::size_t> FieldColumn;             // result column of each field
  std::vector<unsigned char> Buffer;
  bool Declared = false;  // fields are the declared ones: convert to their types

  ~TQueryCursor() {
    Results.Reset();  // before the statement goes back to the cache
  }
};

TQuery::TImpl::TImpl() = default;
TQuery::TImpl::~TImpl() = default;

namespace {

// The statement with ":name" markers replaced by "?" and the values in marker order.
struct TPositional {
  std::string Text;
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
  const auto& source = AField.Origin.empty() ? AField.Name : AField.Origin;
  const auto dot = source.rfind('.');
  return dot == std::string::npos ? source : source.substr(dot + 1);
}

TFbContext ContextOf(TPhysicalConnection& APhysical, ITransaction* ATransaction) {
  return {&APhysical.Client(), APhysical.Attachment(), ATransaction, &APhysical.Charset()};
}

// The statement prepared so that it holds its values: a parameter too short for its text value
// is widened (WidenedMarkers) and the statement prepared again in that form.
std::shared_ptr<TPreparedStatement> PrepareFor(TPhysicalConnection& APhysical,
                                               const TPositional& AStatement,
                                               ITransaction* ATransaction) {
  auto prepared = APhysical.Prepare(AStatement.Text, ATransaction);
  const auto markers =
      WidenedMarkers(prepared->InputColumns, AStatement.Values, ContextOf(APhysical, ATransaction));
  if (std::all_of(markers.begin(), markers.end(), [](const auto& m) { return m.empty(); }))
    return prepared;
  std::string text;
  std::size_t done = 0;
  for (std::size_t i = 0; i < AStatement.Marks.size(); ++i) {
    if (markers[i].empty()) continue;
    text.append(AStatement.Text, done, AStatement.Marks[i] - done);
    text += markers[i];
    done = AStatement.Marks[i] + 1;
  }
  text.append(AStatement.Text, done);
  prepared.reset();  // back to the cache before its widened form is asked for
  return APhysical.Prepare(text, ATransaction);
}

TDbConnection::TImpl& ConnectionOf(const TQuery::TImpl& AQuery) {
  if (!AQuery.Connection) throw EDatabaseError("Query '" + AQuery.Name + "' has no connection");
  AQuery.Connection->Open();
  return AQuery.Connection->Impl();
}

}  // namespace

// ---- Opening and fetching ----

namespace {

void MapFields(TQuery::TImpl& AQuery, TQueryCursor& ACursor) {
  AQuery.Fields.clear();
  ACursor.FieldColumn.clear();
  ACursor.Declared = !AQuery.FieldDefs.empty();
  if (!ACursor.Declared) {
    for (std::size_t i = 0; i < ACursor.Columns->size(); ++i) {
      AQuery.Fields.push_back((*ACursor.Columns)[i].Def());
      ACursor.FieldColumn.push_back(i);
    }
    return;
  }
  for (const auto& def : AQuery.FieldDefs) {
    const auto& columns = *ACursor.Columns;
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [&](const TFbColumn& c) { return SameText(c.Alias, def.Name); });
    if (it == columns.end())
      throw EDatabaseError("Field '" + def.Name + "' not found in the result of '" + AQuery.Name +
                           "'");
    AQuery.Fields.push_back(def);
    if (def.DataType == TFieldType::ftAutoInc) AQuery.Fields.back().AutoIncrement = true;
    ACursor.FieldColumn.push_back(static_cast<std::size_t>(it - columns.begin()));
  }
}

// Reads the next row into the query; false at the end, when the cursor is let go.
bool FetchRow(TQuery::TImpl& AQuery, TQueryCursor& ACursor) {
  auto& cursor = ACursor;
  if (!cursor.Results) return false;
  TFbStatus status(cursor.Connection->Physical->Client());
  if (cursor.Results->fetchNext(&status, cursor.Buffer.data()) != IStatus::RESULT_OK) {
    cursor.Results->close(&status);
    cursor.Results.Release();
    return false;
  }
  const auto context = ContextOf(*cursor.Connection->Physical, cursor.Transaction);
  AQuery.Row.resize(AQuery.Fields.size());
  for (std::size_t i = 0; i < AQuery.Fields.size(); ++i) {
    auto value =
        ReadColumn((*cursor.Columns)[cursor.FieldColumn[i]], cursor.Buffer.data(), context);
    AQuery.Row[i] = cursor.Declared ? ConvertValue(std::move(value), AQuery.Fields[i].DataType,
                                                   AQuery.Fields[i].Name)
                                    : std::move(value);
  }
  return true;
}

}  // namespace

void TQuery::Open() {
  if (FImpl->Active) return;
  auto& connection = ConnectionOf(*FImpl);
  const auto statement = ToPositional(FImpl->StatementText(), *FImpl);
  bool hasRow = false;
  // The first row is read in the retried work too: the client may send the opening of a cursor
  // only with its first fetch, so a broken connection can first show there.
  connection.Retrying([&] {
    auto cursor = std::make_unique<TQueryCursor>();
    cursor->Connection = &connection;
    cursor->Transaction = connection.ReadingTransaction();
    auto& physical = *connection.Physical;
    cursor->Statement = PrepareFor(physical, statement, cursor->Transaction);
    const auto context = ContextOf(physical, cursor->Transaction);
    auto input = BuildInput(cursor->Statement->Input.Get(), cursor->Statement->InputColumns,
                            statement.Values, context);
    auto* output = cursor->Statement->Output.Get();
    if (!output)
      throw EDatabaseError("Query '" + FImpl->Name +
                           "' returns no result set and cannot be opened");
    cursor->Columns = &cursor->Statement->OutputColumns;
    TFbStatus status(physical.Client());
    cursor->Buffer.assign(output->getMessageLength(&status), 0);
    auto* statement2 = cursor->Statement->Statement.Get();
    if (cursor->Statement->HasCursor) {
      cursor->Results = TFbHandle<IResultSet>(
          physical.Client(), statement2->openCursor(&status, cursor->Transaction, input.Meta.Get(),
                                                    input.Buffer.data(), output, 0));
    } else {
      statement2->execute(&status, cursor->Transaction, input.Meta.Get(), input.Buffer.data(),
                          output, cursor->Buffer.data());
    }
    MapFields(*FImpl, *cursor);
    FImpl->Row.clear();
    hasRow = cursor->Results ? FetchRow(*FImpl, *cursor) : true;
    FImpl->Cursor = std::move(cursor);
  });
  connection.Track(this);
  FImpl->Active = true;
  FImpl->State = TDataSetState::dsBrowse;
  FImpl->IdentitiesMarked = false;
  FImpl->Eof = !hasRow;
  FImpl->RecNo = hasRow ? 1 : 0;
  if (!hasRow) FImpl->Row.assign(FImpl->Fields.size(), TValue{});
  FImpl->RefreshDetails();
}

void TQuery::Close() {
  for (auto* detail : FImpl->Details) detail->Close();
  if (FImpl->Connection && FImpl->Active) FImpl->Connection->Impl().Untrack(this);
  FImpl->Cursor.reset();
  FImpl->Active = false;
  FImpl->State = TDataSetState::dsInactive;
  FImpl->Eof = true;
  FImpl->RecNo = 0;
  FImpl->Fields.clear();
  FImpl->Row.clear();
  FImpl->Pending.clear();
}

void TQuery::Next() {
  if (!FImpl->Active) throw EDatabaseError("Query '" + FImpl->Name + "' is not open");
  if (FImpl->State == TDataSetState::dsInsert) Post();
  if (FImpl->Eof) return;
  bool hasRow = false;
  try {
    hasRow = FetchRow(*FImpl, *FImpl->Cursor);
  } catch (const EDatabaseError&) {
    FImpl->Cursor->Connection->Failed = true;
    throw;
  }
  if (!hasRow) {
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
      detail->SetParam(d.DetailParams[i],
                       RecNo > 0 ? Row[static_cast<std::size_t>(index)] : TValue{}, type);
    }
    detail->Close();
    if (!d.Connection) d.Connection = Connection;
    detail->Open();
  }
}

// ---- Statements without a result set ----

void TQuery::ExecSQL() {
  auto& connection = ConnectionOf(*FImpl);
  const auto statement = ToPositional(Expanded(), *FImpl);
  bool committing = false;
  connection.Retrying(
      [&] {
        auto& physical = *connection.Physical;
        TFbHandle<ITransaction> own;
        if (!connection.Transaction) own = physical.StartTransaction(false);
        auto* transaction = own ? own.Get() : connection.Transaction.Get();
        const auto prepared = PrepareFor(physical, statement, transaction);
        auto input = BuildInput(prepared->Input.Get(), prepared->InputColumns, statement.Values,
                                ContextOf(physical, transaction));
        TFbStatus status(physical.Client());
        std::vector<unsigned char> output;
        auto* outputMeta = prepared->HasCursor ? nullptr : prepared->Output.Get();
        if (outputMeta) output.assign(outputMeta->getMessageLength(&status), 0);
        prepared->Statement->execute(&status, transaction, input.Meta.Get(), input.Buffer.data(),
                                     outputMeta, outputMeta ? output.data() : nullptr);
        FImpl->RowsAffected = static_cast<long>(prepared->Statement->getAffectedRecords(&status));
        if (own) {
          committing = true;
          own->commit(&status);
          own.Release();
        }
      },
      &committing);
}

void TQuery::Prepare() {
  auto& connection = ConnectionOf(*FImpl);
  const auto statement = ToPositional(Expanded(), *FImpl);
  connection.Retrying([&] {
    auto* transaction = connection.ReadingTransaction();
    connection.Physical->Prepare(statement.Text, transaction);
  });
}

// ---- Cached inserts ----

void TQuery::TImpl::MarkIdentities() {
  if (IdentitiesMarked || !Connection || !Connection->Connected()) return;
  IdentitiesMarked = true;
  const auto table = UpdateTable.empty() ? FirstTableAfterFrom(Expanded()) : UpdateTable;
  if (table.empty()) return;
  TQuery lookup("IdentityColumns");
  lookup.Connection(Connection)
      .SQL({"select trim(RDB$FIELD_NAME) as NAME from RDB$RELATION_FIELDS",
            "where RDB$RELATION_NAME = :TABLE_NAME and RDB$IDENTITY_TYPE is not null"});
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
  if (!IsIdentifier(table))
    throw EDatabaseError("Query '" + FImpl->Name + "' has no table to insert into");
  auto& connection = ConnectionOf(*FImpl);
  auto& physical = *connection.Physical;
  TFbHandle<ITransaction> own;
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
      const auto text = columns.empty()
                            ? "insert into " + table + " default values"
                            : "insert into " + table + " (" + columns + ") values (" + marks + ")";
      const auto prepared = physical.Prepare(text, transaction);
      auto input = BuildInput(prepared->Input.Get(), prepared->InputColumns, values,
                              ContextOf(physical, transaction));
      prepared->Statement->execute(&status, transaction, input.Meta.Get(), input.Buffer.data(),
                                   nullptr, nullptr);
    }
    if (own) {
      own->commit(&status);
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

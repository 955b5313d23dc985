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

// A transaction the layer started for one piece of work; shared by a master and the details it
// opens, so a master-detail read sees one state. Read-only ones end with their last holder.
using TSharedTransaction = std::shared_ptr<TFbHandle<ITransaction>>;

struct TQueryCursor {
  TDbConnection::TImpl* Connection = nullptr;
  TSharedTransaction Own;  // empty when the connection's explicit transaction is used
  ITransaction* Transaction = nullptr;
  std::shared_ptr<TPreparedStatement> Statement;
  TFbHandle<IResultSet> Results;
  std::vector<TFbColumn> Columns;
  std::vector<std::size_t> FieldColumn;  // result column of each field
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
};

TPositional ToPositional(const std::string& AText, const std::vector<TParam>& AParams) {
  TPositional Result;
  std::size_t Done = 0;
  for (const auto& Marker : FindSqlMarkers(AText, ':')) {
    Result.Text.append(AText, Done, Marker.Pos - Done);
    Result.Text += '?';
    Done = Marker.Pos + Marker.Length;
    const auto It = std::find_if(AParams.begin(), AParams.end(),
                                 [&](const TParam& P) { return SameText(P.Name, Marker.Name); });
    Result.Values.push_back(&It->Value);
  }
  Result.Text.append(AText, Done);
  return Result;
}

// The table column a field writes to: its origin's last part, else its name.
std::string ColumnOf(const TFieldDef& AField) {
  const auto& Source = AField.Origin.empty() ? AField.Name : AField.Origin;
  const auto Dot = Source.rfind('.');
  return Dot == std::string::npos ? Source : Source.substr(Dot + 1);
}

TFbContext ContextOf(TPhysicalConnection& APhysical, ITransaction* ATransaction) {
  return {APhysical.Attachment(), ATransaction, &APhysical.Charset()};
}

TDbConnection::TImpl& ConnectionOf(const TQuery::TImpl& AQuery) {
  if (!AQuery.Connection) throw EDatabaseError("Query '" + AQuery.Name + "' has no connection");
  AQuery.Connection->Open();
  return AQuery.Connection->Impl();
}

// Runs AWork; a connection found broken outside an explicit transaction is reopened and the
// work runs once more, so a restarted server costs no failed request. Not once a commit was
// sent (ACommitting): the work may have been stored.
template <typename F>
void WithReconnect(TDbConnection::TImpl& AConnection, F&& AWork,
                   const bool* ACommitting = nullptr) {
  try {
    AWork();
  } catch (const EDatabaseError& E) {
    if (!E.ConnectionBroken || AConnection.Transaction || (ACommitting && *ACommitting)) {
      if (E.ConnectionBroken && AConnection.Physical) AConnection.Physical->Broken = true;
      throw;
    }
    AConnection.Reconnect();
    AWork();
  }
}

}  // namespace

// ---- Opening and fetching ----

namespace {

void MapFields(TQuery::TImpl& AQuery, TQueryCursor& ACursor) {
  AQuery.Fields.clear();
  ACursor.FieldColumn.clear();
  ACursor.Declared = !AQuery.FieldDefs.empty();
  if (!ACursor.Declared) {
    for (std::size_t I = 0; I < ACursor.Columns.size(); ++I) {
      AQuery.Fields.push_back(ACursor.Columns[I].Def());
      ACursor.FieldColumn.push_back(I);
    }
    return;
  }
  for (const auto& Def : AQuery.FieldDefs) {
    const auto It = std::find_if(ACursor.Columns.begin(), ACursor.Columns.end(),
                                 [&](const TFbColumn& C) { return SameText(C.Alias, Def.Name); });
    if (It == ACursor.Columns.end())
      throw EDatabaseError("Field '" + Def.Name + "' not found in the result of '" + AQuery.Name +
                           "'");
    AQuery.Fields.push_back(Def);
    if (Def.DataType == TFieldType::ftAutoInc) AQuery.Fields.back().AutoIncrement = true;
    ACursor.FieldColumn.push_back(static_cast<std::size_t>(It - ACursor.Columns.begin()));
  }
}

// Reads the next row into the query; false at the end, when the cursor and its read
// transaction are let go.
bool FetchRow(TQuery::TImpl& AQuery) {
  auto& Cursor = *AQuery.Cursor;
  if (!Cursor.Results) return false;
  TFbStatus Status;
  if (Cursor.Results->fetchNext(&Status, Cursor.Buffer.data()) != IStatus::RESULT_OK) {
    Cursor.Results->close(&Status);
    Cursor.Results.Release();
    Cursor.Own.reset();
    return false;
  }
  const auto Context = ContextOf(*Cursor.Connection->Physical, Cursor.Transaction);
  AQuery.Row.resize(AQuery.Fields.size());
  for (std::size_t I = 0; I < AQuery.Fields.size(); ++I) {
    auto Value = ReadColumn(Cursor.Columns[Cursor.FieldColumn[I]], Cursor.Buffer.data(), Context);
    AQuery.Row[I] = Cursor.Declared
                        ? ConvertValue(Value, AQuery.Fields[I].DataType, AQuery.Fields[I].Name)
                        : std::move(Value);
  }
  return true;
}

// The transaction a query reads in: the connection's explicit one, its active master's, or a
// new short read-only one.
void ChooseTransaction(TQuery::TImpl& AQuery, TQueryCursor& ACursor) {
  auto& Connection = *ACursor.Connection;
  if (Connection.Transaction) {
    ACursor.Transaction = Connection.Transaction.Get();
    return;
  }
  const auto* Master = AQuery.Master ? TQuery::TImpl::Of(*AQuery.Master).Cursor.get() : nullptr;
  if (Master && Master->Own && Master->Connection == &Connection) {
    ACursor.Own = Master->Own;
  } else {
    ACursor.Own =
        std::make_shared<TFbHandle<ITransaction>>(Connection.Physical->StartTransaction(true));
  }
  ACursor.Transaction = ACursor.Own->Get();
}

}  // namespace

void TQuery::Open() {
  if (FImpl->Active) return;
  auto& Connection = ConnectionOf(*FImpl);
  const auto Statement = ToPositional(FImpl->StatementText(), Params());
  WithReconnect(Connection, [&] {
    auto Cursor = std::make_unique<TQueryCursor>();
    Cursor->Connection = &Connection;
    ChooseTransaction(*FImpl, *Cursor);
    auto& Physical = *Connection.Physical;
    Cursor->Statement = Physical.Prepare(Statement.Text, Cursor->Transaction);
    const auto Context = ContextOf(Physical, Cursor->Transaction);
    auto Input = BuildInput(Cursor->Statement->Input.Get(), Statement.Values, Context);
    auto* Output = Cursor->Statement->Output.Get();
    if (!Output)
      throw EDatabaseError("Query '" + FImpl->Name +
                           "' returns no result set and cannot be opened");
    Cursor->Columns = DescribeColumns(Output);
    TFbStatus Status;
    Cursor->Buffer.assign(Output->getMessageLength(&Status), 0);
    auto* Statement2 = Cursor->Statement->Statement.Get();
    if (Cursor->Statement->HasCursor) {
      Cursor->Results = TFbHandle<IResultSet>(Statement2->openCursor(
          &Status, Cursor->Transaction, Input.Meta.Get(), Input.Buffer.data(), Output, 0));
    } else {
      Statement2->execute(&Status, Cursor->Transaction, Input.Meta.Get(), Input.Buffer.data(),
                          Output, Cursor->Buffer.data());
    }
    MapFields(*FImpl, *Cursor);
    FImpl->Cursor = std::move(Cursor);
  });
  Connection.Track(this);
  FImpl->Active = true;
  FImpl->State = TDataSetState::dsBrowse;
  FImpl->IdentitiesMarked = false;
  FImpl->RecNo = 0;
  FImpl->Row.clear();
  const bool HasRow = FImpl->Cursor->Results ? FetchRow(*FImpl) : true;
  FImpl->Eof = !HasRow;
  FImpl->RecNo = HasRow ? 1 : 0;
  if (!HasRow) FImpl->Row.assign(FImpl->Fields.size(), TValue{});
  FImpl->RefreshDetails();
}

void TQuery::Close() {
  for (auto* Detail : FImpl->Details) Detail->Close();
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
  if (!FetchRow(*FImpl)) {
    FImpl->Eof = true;
    return;
  }
  ++FImpl->RecNo;
  FImpl->RefreshDetails();
}

void TQuery::TImpl::RefreshDetails() {
  for (auto* Detail : Details) {
    auto& D = *Detail->FImpl;
    for (std::size_t I = 0; I < D.MasterFields.size(); ++I) {
      const auto Index = Self->FieldIndex(D.MasterFields[I]);
      if (Index < 0)
        throw EDatabaseError("Master field '" + D.MasterFields[I] + "' not found in '" + Name +
                             "'");
      const auto Type = Fields[static_cast<std::size_t>(Index)].DataType;
      Detail->SetParam(D.DetailParams[I],
                       RecNo > 0 ? Row[static_cast<std::size_t>(Index)] : TValue{}, Type);
    }
    Detail->Close();
    if (!D.Connection) D.Connection = Connection;
    Detail->Open();
  }
}

// ---- Statements without a result set ----

void TQuery::ExecSQL() {
  auto& Connection = ConnectionOf(*FImpl);
  const auto Statement = ToPositional(Expanded(), Params());
  bool Committing = false;
  WithReconnect(
      Connection,
      [&] {
        auto& Physical = *Connection.Physical;
        TFbHandle<ITransaction> Own;
        if (!Connection.Transaction) Own = Physical.StartTransaction(false);
        auto* Transaction = Own ? Own.Get() : Connection.Transaction.Get();
        const auto Prepared = Physical.Prepare(Statement.Text, Transaction);
        auto Input =
            BuildInput(Prepared->Input.Get(), Statement.Values, ContextOf(Physical, Transaction));
        TFbStatus Status;
        std::vector<unsigned char> Output;
        auto* OutputMeta = Prepared->HasCursor ? nullptr : Prepared->Output.Get();
        if (OutputMeta) Output.assign(OutputMeta->getMessageLength(&Status), 0);
        Prepared->Statement->execute(&Status, Transaction, Input.Meta.Get(), Input.Buffer.data(),
                                     OutputMeta, OutputMeta ? Output.data() : nullptr);
        FImpl->RowsAffected = static_cast<long>(Prepared->Statement->getAffectedRecords(&Status));
        if (Own) {
          Committing = true;
          Own->commit(&Status);
          Own.Release();
        }
      },
      &Committing);
}

void TQuery::Prepare() {
  auto& Connection = ConnectionOf(*FImpl);
  const auto Statement = ToPositional(Expanded(), Params());
  WithReconnect(Connection, [&] {
    auto& Physical = *Connection.Physical;
    TFbHandle<ITransaction> Own;  // rolled back when it goes
    if (!Connection.Transaction) Own = Physical.StartTransaction(true);
    Physical.Prepare(Statement.Text, Own ? Own.Get() : Connection.Transaction.Get());
  });
}

// ---- Cached inserts ----

void TQuery::TImpl::MarkIdentities() {
  if (IdentitiesMarked || !Connection || !Connection->Connected()) return;
  IdentitiesMarked = true;
  const auto Table = UpdateTable.empty() ? FirstTableAfterFrom(Expanded()) : UpdateTable;
  if (Table.empty()) return;
  TQuery Lookup("IdentityColumns");
  Lookup.Connection(Connection)
      .SQL({"select trim(RDB$FIELD_NAME) as NAME from RDB$RELATION_FIELDS",
            "where RDB$RELATION_NAME = :TABLE_NAME and RDB$IDENTITY_TYPE is not null"});
  Lookup.SetParam("TABLE_NAME", Upper(Table), TFieldType::ftString);
  for (Lookup.Open(); !Lookup.Eof(); Lookup.Next()) {
    const auto& Column = std::get<std::string>(Lookup.Value(0));
    for (auto& Field : Fields)
      if (SameText(ColumnOf(Field), Column)) Field.ReadOnly = Field.AutoIncrement = true;
  }
}

void TQuery::ApplyUpdates() {
  if (FImpl->State == TDataSetState::dsInsert) Post();
  if (FImpl->Pending.empty()) return;
  const auto Table =
      FImpl->UpdateTable.empty() ? FirstTableAfterFrom(Expanded()) : FImpl->UpdateTable;
  if (!IsIdentifier(Table))
    throw EDatabaseError("Query '" + FImpl->Name + "' has no table to insert into");
  auto& Connection = ConnectionOf(*FImpl);
  auto& Physical = *Connection.Physical;
  TFbHandle<ITransaction> Own;
  if (!Connection.Transaction) Own = Physical.StartTransaction(false);
  auto* Transaction = Own ? Own.Get() : Connection.Transaction.Get();
  TFbStatus Status;
  try {
    for (const auto& Pending : FImpl->Pending) {
      std::string Columns, Marks;
      std::vector<const TValue*> Values;
      for (std::size_t I = 0; I < FImpl->Fields.size(); ++I) {
        const auto& Field = FImpl->Fields[I];
        if (Field.ReadOnly || Field.AutoIncrement || !Pending.Assigned[I]) continue;
        const auto Column = ColumnOf(Field);
        if (!IsIdentifier(Column)) throw EDatabaseError("Invalid column name '" + Column + "'");
        Columns += (Columns.empty() ? "" : ", ") + Column;
        Marks += Marks.empty() ? "?" : ", ?";
        Values.push_back(&Pending.Values[I]);
      }
      const auto Text = Columns.empty()
                            ? "insert into " + Table + " default values"
                            : "insert into " + Table + " (" + Columns + ") values (" + Marks + ")";
      const auto Prepared = Physical.Prepare(Text, Transaction);
      auto Input = BuildInput(Prepared->Input.Get(), Values, ContextOf(Physical, Transaction));
      Prepared->Statement->execute(&Status, Transaction, Input.Meta.Get(), Input.Buffer.data(),
                                   nullptr, nullptr);
    }
    if (Own) {
      Own->commit(&Status);
      Own.Release();
    }
  } catch (const EDatabaseError& E) {
    if (E.ConnectionBroken) Physical.Broken = true;
    throw;  // Own rolls back; the rows stay pending
  }
  FImpl->Pending.clear();
}

}  // namespace vorn::platform

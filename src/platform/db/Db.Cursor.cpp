// The cursor: a statement bound once, run on the connection, its rows read forward; each detail
// is bound once too and run again, with the master's values, for each master row.
#include "Db.Cursor.h"

#include "Db.Connection.Impl.h"
#include "Db.Error.h"
#include "Db.Run.h"
#include "Text.h"

#include <stdexcept>

namespace vorn::platform {

namespace {

// Names match without regard to case and the first match wins, so of two columns with the same
// name only the earlier one can be reached by name.
int FieldIndexOf(const std::vector<TFieldDef>& AFields, std::string_view AName) {
  for (std::size_t i = 0; i < AFields.size(); ++i)
    if (SameText(AFields[i].Name, AName)) return static_cast<int>(i);
  return -1;
}

}  // namespace

struct TCursor::TImpl {
  TDbConnection* Connection = nullptr;
  std::string Name;
  TBoundStatement Statement;
  std::vector<TFieldDef> Declared;
  std::vector<std::unique_ptr<TCursor>> Details;
  // As a detail: the master fields whose values it shows the rows of, and the names they bind.
  std::vector<std::string> MasterFields;
  // Runs parallel to MasterFields: entry i is the position, among the statement's names, that
  // receives the value of master field i.
  std::vector<std::size_t> LinkedNames;

  std::unique_ptr<TOpenResult> Result;  // while rows may follow
  bool Tracked = false;
  TResultRow Current;
  bool Eof = true;
  long RecNo = 0;

  TImpl(TDbConnection& AConnection, const TCursorSpec& ASpec)
      : Connection(&AConnection),
        Name(ASpec.Name),
        Statement(ASpec.Statement),
        Declared(ASpec.Fields) {}
  ~TImpl() { Close(); }

  // Can be called repeatedly, also on a cursor that was not opened: Tracked guards the Untrack
  // call. Eof becomes true along with the release of Result, so a later Next returns before it
  // would dereference the null pointer.
  void Close() {
    if (Tracked) Connection->Impl().Untrack(this);
    Tracked = false;
    Result.reset();
    Eof = true;
  }

  void Open();
  void Link(const TCursorSpec::TDetail& ADetail);
  void RefreshDetails();
};

bool CloseCursor(TCursor::TImpl& ACursor) {
  // Read before Close, which sets Eof to true; the caller learns whether the cursor still stood on
  // a row.
  const bool unfinished = !ACursor.Eof;
  ACursor.Close();
  return unfinished;
}

// Also reruns a detail for a new master row, hence the Close first. If OpenResult throws, the
// cursor stays closed: untracked and at Eof.
void TCursor::TImpl::Open() {
  Close();
  Connection->Open();
  auto& connection = Connection->Impl();
  Result = OpenResult(connection, Statement.Sent(), Name, Declared, Current);
  connection.Track(this);
  Tracked = true;
  // OpenResult has already put the first row into Current, so no fetch is needed here. An empty
  // result gives Eof true and RecNo 0.
  Eof = !Current.HasRow;
  RecNo = Current.HasRow ? 1 : 0;
  RefreshDetails();
}

void TCursor::TImpl::Link(const TCursorSpec::TDetail& ADetail) {
  // RefreshDetails indexes MasterFields and LinkedNames with one counter, which relies on equal
  // lengths.
  if (ADetail.MasterFields.size() != ADetail.DetailParams.size())
    throw EDatabaseError("Master fields and detail parameters of '" + Name + "' differ in number");
  MasterFields = ADetail.MasterFields;
  for (const auto& param : ADetail.DetailParams) {
    const auto index = Statement.NameIndex(param);
    if (index == std::string::npos) throw EDatabaseError("Parameter '" + param + "' not found");
    LinkedNames.push_back(index);
  }
}

// Rebinds and reopens the details from the current row. With MasterFields {"ID"}, LinkedNames {2}
// and a row whose ID is 7, the detail's name 2 is bound to 7. The detail's Open calls this method
// in turn, so nested details follow too.
void TCursor::TImpl::RefreshDetails() {
  for (const auto& detail : Details) {
    auto& d = *detail->FImpl;
    for (std::size_t i = 0; i < d.MasterFields.size(); ++i) {
      const auto index = FieldIndexOf(Current.Fields, d.MasterFields[i]);
      if (index < 0)
        throw EDatabaseError("Master field '" + d.MasterFields[i] + "' not found in '" + Name +
                             "'");
      d.Statement.Bind(d.LinkedNames[i],
                       RecNo > 0 ? Current.Values[static_cast<std::size_t>(index)] : TValue{});
    }
    d.Open();
  }
}

TCursor::TCursor(TDbConnection& AConnection, const TCursorSpec& ASpec)
    : TCursor(AConnection, ASpec, TUnopened{}) {
  FImpl->Open();
}

// Builds the tree of details without running anything, since a detail's linked parameters get
// their values only once its master has a row. The public constructor then opens the top cursor,
// which opens the rest.
TCursor::TCursor(TDbConnection& AConnection, const TCursorSpec& ASpec, TUnopened)
    : FImpl(std::make_unique<TImpl>(AConnection, ASpec)) {
  for (const auto& detail : ASpec.Details) {
    std::unique_ptr<TCursor> made(new TCursor(AConnection, detail.Spec, TUnopened{}));
    made->FImpl->Link(detail);
    FImpl->Details.push_back(std::move(made));
  }
}

TCursor::~TCursor() {
  // Details go before their master.
  if (FImpl) FImpl->Details.clear();
}

// The connection tracks the TImpl, whose address a move leaves unchanged, so the tracking stays
// valid.
TCursor::TCursor(TCursor&&) noexcept = default;
TCursor& TCursor::operator=(TCursor&&) noexcept = default;

const std::string& TCursor::Name() const {
  return FImpl->Name;
}
bool TCursor::Eof() const {
  return FImpl->Eof;
}

void TCursor::Next() {
  if (FImpl->Eof) return;
  // At the end RecNo and the details stay as they were: after three rows, the next call sets Eof
  // and RecNo remains 3.
  if (!FetchRow(*FImpl->Result, FImpl->Current.Fields, FImpl->Current.Values)) {
    FImpl->Eof = true;
    return;
  }
  ++FImpl->RecNo;
  FImpl->RefreshDetails();
}

long TCursor::RecNo() const {
  return FImpl->RecNo;
}
int TCursor::FieldCount() const {
  return static_cast<int>(FImpl->Current.Fields.size());
}

const TFieldDef& TCursor::Field(int AIndex) const {
  if (AIndex < 0 || AIndex >= FieldCount())
    throw std::out_of_range("Field index " + std::to_string(AIndex) + " out of range");
  return FImpl->Current.Fields[static_cast<std::size_t>(AIndex)];
}

int TCursor::FieldIndex(const std::string& AName) const {
  return FieldIndexOf(FImpl->Current.Fields, AName);
}

const TValue& TCursor::Value(int AIndex) const {
  // Called for its range check, which throws before Values is indexed.
  Field(AIndex);
  return FImpl->Current.Values[static_cast<std::size_t>(AIndex)];
}

const TValue& TCursor::FieldValue(const std::string& AName) const {
  const auto index = FieldIndex(AName);
  if (index < 0) throw std::invalid_argument("Field '" + AName + "' not found");
  return Value(index);
}

int TCursor::DetailCount() const {
  return static_cast<int>(FImpl->Details.size());
}
TCursor& TCursor::Detail(int AIndex) {
  // A negative index turns into a huge unsigned one, which at() rejects with std::out_of_range.
  return *FImpl->Details.at(static_cast<std::size_t>(AIndex));
}

long Execute(TDbConnection& AConnection, const TStatement& AStatement, TTextFit AFit) {
  const TBoundStatement statement(AStatement);
  AConnection.Open();
  return ExecuteSent(AConnection.Impl(), statement.Sent(), AFit);
}

void Prepare(TDbConnection& AConnection, const TStatement& AStatement) {
  const TBoundStatement statement(AStatement);
  AConnection.Open();
  // Only the text is passed on, so the bound values play no part in preparing.
  PrepareText(AConnection.Impl(), statement.Text());
}

}  // namespace vorn::platform

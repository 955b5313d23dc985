// The cursor over the query component: each spec becomes a query with its declared fields and
// bindings, each detail a query linked to its master, which opens it for each of its rows.
#include "Db.Cursor.h"

#include "Db.Query.h"

namespace vorn::platform {

namespace {

std::string Joined(const std::vector<std::string>& ANames) {
  std::string text;
  for (const auto& name : ANames) text += (text.empty() ? "" : ";") + name;
  return text;
}

}  // namespace

struct TCursor::TImpl {
  std::unique_ptr<TQuery> Query;
  std::vector<std::unique_ptr<TCursor>> Details;
};

TCursor::TCursor(TDbConnection& AConnection, const TCursorSpec& ASpec)
    : TCursor(AConnection, ASpec, TUnopened{}) {
  FImpl->Query->Open();
}

TCursor::TCursor(TDbConnection& AConnection, const TCursorSpec& ASpec, TUnopened)
    : FImpl(std::make_unique<TImpl>()) {
  FImpl->Query = std::make_unique<TQuery>(ASpec.Name);
  TQuery& query = *FImpl->Query;
  query.Connection(&AConnection);
  query.SQL({ASpec.Statement.Text});
  for (const auto& field : ASpec.Fields) query.AddField(field);
  for (const auto& binding : ASpec.Statement.Bindings)
    query.SetParam(binding.Name, binding.Value, binding.Type);
  for (const auto& detail : ASpec.Details) {
    std::unique_ptr<TCursor> made(new TCursor(AConnection, detail.Spec, TUnopened{}));
    made->FImpl->Query->MasterSource(&query, Joined(detail.MasterFields),
                                     Joined(detail.DetailParams));
    FImpl->Details.push_back(std::move(made));
  }
}

TCursor::~TCursor() {
  // Details leave their master before it goes.
  FImpl->Details.clear();
}

const std::string& TCursor::Name() const {
  return FImpl->Query->Name();
}
bool TCursor::Eof() const {
  return FImpl->Query->Eof();
}
void TCursor::Next() {
  FImpl->Query->Next();
}
long TCursor::RecNo() const {
  return FImpl->Query->RecNo();
}
int TCursor::FieldCount() const {
  return FImpl->Query->FieldCount();
}
const TFieldDef& TCursor::Field(int AIndex) const {
  return FImpl->Query->Field(AIndex);
}
int TCursor::FieldIndex(const std::string& AName) const {
  return FImpl->Query->FieldIndex(AName);
}
const TValue& TCursor::Value(int AIndex) const {
  return FImpl->Query->Value(AIndex);
}
const TValue& TCursor::FieldValue(const std::string& AName) const {
  return FImpl->Query->FieldValue(AName);
}
int TCursor::DetailCount() const {
  return static_cast<int>(FImpl->Details.size());
}
TCursor& TCursor::Detail(int AIndex) {
  return *FImpl->Details.at(static_cast<std::size_t>(AIndex));
}

long Execute(TDbConnection& AConnection, const TStatement& AStatement) {
  TQuery query;
  query.Connection(&AConnection);
  query.SQL({AStatement.Text});
  for (const auto& binding : AStatement.Bindings)
    query.SetParam(binding.Name, binding.Value, binding.Type);
  query.ExecSQL();
  return query.RowsAffected();
}

}  // namespace vorn::platform

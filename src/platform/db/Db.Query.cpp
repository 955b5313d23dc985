// The in-memory part of TQuery: statement text, macros, parameters, declared fields, fetch
// options, master-detail links and the current-row accessors.
#include "Db.Error.h"
#include "Db.Query.Impl.h"
#include "Db.SqlText.h"
#include "Text.h"

#include <algorithm>
#include <stdexcept>

namespace vorn::platform {

namespace {

template <typename T>
T* FindByName(std::vector<T>& AItems, std::string_view AName) {
  const auto It = std::find_if(AItems.begin(), AItems.end(),
                               [&](const T& AItem) { return SameText(AItem.Name, AName); });
  return It == AItems.end() ? nullptr : &*It;
}

std::vector<std::string> SplitNames(const std::string& AList) {
  std::vector<std::string> Result;
  std::size_t Start = 0;
  while (Start <= AList.size()) {
    auto End = AList.find(';', Start);
    if (End == std::string::npos) End = AList.size();
    auto Item = AList.substr(Start, End - Start);
    const auto First = Item.find_first_not_of(" \t");
    const auto Last = Item.find_last_not_of(" \t");
    if (First != std::string::npos) Result.push_back(Item.substr(First, Last - First + 1));
    Start = End + 1;
  }
  return Result;
}

}  // namespace

// ---- TImpl: text, macros and parameters ----

std::string TQuery::TImpl::Text() const {
  std::string Result;
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0) Result += '\n';
    Result += Lines[I];
  }
  return Result;
}

std::string TQuery::TImpl::Expanded() const {
  const auto Source = Text();
  if (Macros.empty()) return Source;
  std::string Result;
  std::size_t Done = 0;
  for (const auto& Marker : FindSqlMarkers(Source, '!')) {
    Result.append(Source, Done, Marker.Pos - Done);
    const auto It = std::find_if(Macros.begin(), Macros.end(),
                                 [&](const TMacro& M) { return SameText(M.Name, Marker.Name); });
    if (It != Macros.end()) Result += It->Value;
    Done = Marker.Pos + Marker.Length;
  }
  Result.append(Source, Done);
  return Result;
}

std::string TQuery::TImpl::StatementText() const {
  auto Result = Expanded();
  const auto Window = FetchWindowClause(Fetch);
  if (!Window.empty()) Result += "\n" + Window;
  return Result;
}

void TQuery::TImpl::DeriveMacros() {
  std::vector<TMacro> Derived;
  for (const auto& Marker : FindSqlMarkers(Text(), '!')) {
    if (FindByName(Derived, Marker.Name)) continue;
    const auto* Old = FindByName(Macros, Marker.Name);
    Derived.push_back({Marker.Name, Old ? Old->Value : std::string()});
  }
  Macros = std::move(Derived);
}

void TQuery::TImpl::DeriveParams() const {
  auto Source = Expanded();
  if (ParamsDerived && Source == ParamsSource) return;
  std::vector<TParam> Derived;
  for (const auto& Marker : FindSqlMarkers(Source, ':')) {
    if (FindByName(Derived, Marker.Name)) continue;
    if (auto* Old = FindByName(Params, Marker.Name)) {
      Derived.push_back(*Old);
      Derived.back().Name = Marker.Name;
    } else {
      Derived.push_back(TParam{Marker.Name, TFieldType::ftUnknown, {}, false});
    }
  }
  Params = std::move(Derived);
  ParamsSource = std::move(Source);
  ParamsDerived = true;
}

void TQuery::TImpl::Unlink() {
  if (Master) {
    auto& Siblings = Master->FImpl->Details;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), Self), Siblings.end());
    Master = nullptr;
  }
  for (auto* Detail : Details) Detail->FImpl->Master = nullptr;
  Details.clear();
}

// ---- TQuery: text ----

TQuery::TQuery(std::string AName) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Self = this;
  FImpl->Name = std::move(AName);
}

TQuery::~TQuery() {
  try {
    Close();
  } catch (...) {
    // Closing only releases resources; a failure there must not escape a destructor.
  }
  FImpl->Unlink();
}

const std::string& TQuery::Name() const {
  return FImpl->Name;
}

TQuery& TQuery::Connection(TDbConnection* AConnection) {
  FImpl->Connection = AConnection;
  return *this;
}

TDbConnection* TQuery::Connection() const {
  return FImpl->Connection;
}

TQuery& TQuery::SQL(std::vector<std::string> ALines) {
  FImpl->Lines = std::move(ALines);
  FImpl->DeriveMacros();
  return *this;
}

TQuery& TQuery::AddLine(std::string ALine) {
  FImpl->Lines.push_back(std::move(ALine));
  FImpl->DeriveMacros();
  return *this;
}

const std::vector<std::string>& TQuery::Lines() const {
  return FImpl->Lines;
}
std::string TQuery::Text() const {
  return FImpl->Text();
}
std::string TQuery::Expanded() const {
  return FImpl->Expanded();
}
std::string TQuery::StatementText() const {
  return FImpl->StatementText();
}

// ---- Macros ----

bool TQuery::HasMacro(const std::string& AName) const {
  return FindByName(FImpl->Macros, AName) != nullptr;
}

TMacro& TQuery::MacroByName(const std::string& AName) {
  auto* Macro = FindByName(FImpl->Macros, AName);
  if (!Macro) throw std::invalid_argument("Macro '" + AName + "' not found");
  return *Macro;
}

TQuery& TQuery::SetMacro(const std::string& AName, std::string AValue) {
  MacroByName(AName).Value = std::move(AValue);
  return *this;
}

const std::vector<TMacro>& TQuery::Macros() const {
  return FImpl->Macros;
}

// ---- Parameters ----

TParam* TQuery::FindParam(const std::string& AName) {
  FImpl->DeriveParams();
  return FindByName(FImpl->Params, AName);
}

TParam& TQuery::ParamByName(const std::string& AName) {
  auto* Param = FindParam(AName);
  if (!Param) throw std::invalid_argument("Parameter '" + AName + "' not found");
  return *Param;
}

TQuery& TQuery::SetParam(const std::string& AName, TValue AValue, TFieldType AType) {
  auto& Param = ParamByName(AName);
  Param.Value = std::move(AValue);
  Param.DataType = AType;
  Param.Assigned = true;
  return *this;
}

const std::vector<TParam>& TQuery::Params() const {
  FImpl->DeriveParams();
  return FImpl->Params;
}

// ---- Declared fields and fetch options ----

TQuery& TQuery::AddField(TFieldDef ADef) {
  if (FindFieldDef(ADef.Name))
    throw std::invalid_argument("Duplicate field name '" + ADef.Name + "'");
  FImpl->FieldDefs.push_back(std::move(ADef));
  return *this;
}

const std::vector<TFieldDef>& TQuery::FieldDefs() const {
  return FImpl->FieldDefs;
}

const TFieldDef* TQuery::FindFieldDef(const std::string& AName) const {
  return FindByName(FImpl->FieldDefs, AName);
}

TFetchOptions& TQuery::FetchOptions() {
  return FImpl->Fetch;
}

// ---- Master-detail ----

TQuery& TQuery::MasterSource(TQuery* AMaster, const std::string& AMasterFields,
                             const std::string& ADetailParams) {
  FImpl->Unlink();
  auto MasterFields = SplitNames(AMasterFields);
  auto DetailParams = SplitNames(ADetailParams);
  if (MasterFields.size() != DetailParams.size())
    throw std::invalid_argument("Master fields and detail parameters of '" + FImpl->Name +
                                "' differ in number");
  if (AMaster == this) throw std::invalid_argument("A query cannot be its own master");
  FImpl->Master = AMaster;
  FImpl->MasterFields = std::move(MasterFields);
  FImpl->DetailParams = std::move(DetailParams);
  if (AMaster) AMaster->FImpl->Details.push_back(this);
  return *this;
}

TQuery* TQuery::Master() const {
  return FImpl->Master;
}
const std::vector<TQuery*>& TQuery::Details() const {
  return FImpl->Details;
}

// ---- State and current row ----

bool TQuery::Active() const {
  return FImpl->Active;
}
TDataSetState TQuery::State() const {
  return FImpl->State;
}
bool TQuery::Eof() const {
  return FImpl->Eof;
}
long TQuery::RecNo() const {
  return FImpl->RecNo;
}
long TQuery::RowsAffected() const {
  return FImpl->RowsAffected;
}

int TQuery::FieldCount() const {
  return static_cast<int>(FImpl->Fields.size());
}

const TFieldDef& TQuery::Field(int AIndex) const {
  if (AIndex < 0 || AIndex >= FieldCount())
    throw std::out_of_range("Field index " + std::to_string(AIndex) + " out of range");
  return FImpl->Fields[static_cast<std::size_t>(AIndex)];
}

int TQuery::FieldIndex(const std::string& AName) const {
  for (std::size_t I = 0; I < FImpl->Fields.size(); ++I)
    if (SameText(FImpl->Fields[I].Name, AName)) return static_cast<int>(I);
  return -1;
}

const TValue& TQuery::Value(int AIndex) const {
  Field(AIndex);
  static const TValue KNull;
  const auto Index = static_cast<std::size_t>(AIndex);
  return Index < FImpl->Row.size() ? FImpl->Row[Index] : KNull;
}

const TValue& TQuery::FieldValue(const std::string& AName) const {
  const auto Index = FieldIndex(AName);
  if (Index < 0) throw std::invalid_argument("Field '" + AName + "' not found");
  return Value(Index);
}

TQuery& TQuery::UpdateTableName(std::string ATable) {
  FImpl->UpdateTable = std::move(ATable);
  return *this;
}

void TQuery::Append() {
  if (!FImpl->Active) throw std::logic_error("Cannot perform this operation on a closed dataset");
  if (FImpl->State == TDataSetState::dsInsert) Post();
  FImpl->MarkIdentities();
  FImpl->BrowseRow = std::move(FImpl->Row);
  FImpl->Row.assign(FImpl->Fields.size(), TValue{});
  FImpl->RowAssigned.assign(FImpl->Fields.size(), false);
  FImpl->State = TDataSetState::dsInsert;
}

void TQuery::SetFieldValue(const std::string& AName, TValue AValue) {
  if (FImpl->State != TDataSetState::dsInsert) throw std::logic_error("Dataset not in insert mode");
  const auto Index = FieldIndex(AName);
  if (Index < 0) throw std::invalid_argument("Field '" + AName + "' not found");
  const auto& Def = FImpl->Fields[static_cast<std::size_t>(Index)];
  if (Def.ReadOnly || Def.AutoIncrement)
    throw std::logic_error("Field '" + Def.Name + "' cannot be modified");
  FImpl->Row[static_cast<std::size_t>(Index)] = std::move(AValue);
  FImpl->RowAssigned[static_cast<std::size_t>(Index)] = true;
}

void TQuery::Post() {
  if (FImpl->State != TDataSetState::dsInsert) return;
  for (std::size_t I = 0; I < FImpl->Fields.size(); ++I) {
    const auto& Def = FImpl->Fields[I];
    if (Def.Required && !Def.ReadOnly && !Def.AutoIncrement && IsNull(FImpl->Row[I]))
      throw std::invalid_argument("Field '" + Def.Name + "' must have a value");
  }
  FImpl->Pending.push_back({FImpl->Row, FImpl->RowAssigned});
  FImpl->State = TDataSetState::dsBrowse;
}

void TQuery::Cancel() {
  if (FImpl->State != TDataSetState::dsInsert) return;
  FImpl->Row = std::move(FImpl->BrowseRow);
  FImpl->State = TDataSetState::dsBrowse;
}

int TQuery::PendingUpdates() const {
  return static_cast<int>(FImpl->Pending.size());
}

}  // namespace vorn::platform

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
  // The result points into AItems and is valid only until that vector grows or is replaced.
  const auto it = std::find_if(AItems.begin(), AItems.end(),
                               [&](const T& AItem) { return SameText(AItem.Name, AName); });
  return it == AItems.end() ? nullptr : &*it;
}

std::vector<std::string> SplitNames(const std::string& AList) {
  std::vector<std::string> result;
  std::size_t start = 0;
  // "ID; ;NAME " gives ID and NAME: blanks around a name are cut and empty items skipped. An empty
  // list makes one pass and yields no names.
  while (start <= AList.size()) {
    auto end = AList.find(';', start);
    if (end == std::string::npos) end = AList.size();
    auto item = AList.substr(start, end - start);
    const auto first = item.find_first_not_of(" \t");
    const auto last = item.find_last_not_of(" \t");
    if (first != std::string::npos) result.push_back(item.substr(first, last - first + 1));
    start = end + 1;
  }
  return result;
}

}  // namespace

// ---- TImpl: text, macros and parameters ----

void TQuery::TImpl::SetLines(const std::vector<std::string>& ALines) {
  Sql = SharedSqlLines(ALines);
  // Parameters are not derived here: DeriveMacros only marks them stale, and the next access to
  // them does the work.
  DeriveMacros();
}

std::string TQuery::TImpl::Expanded() const {
  const auto& text = Sql->Text;
  if (Macros.empty()) return text;
  std::string result;
  std::size_t done = 0;
  // The walk follows the markers of the original text, so a "!" inside a macro value is not
  // expanded again. A ":name" inside a value does become a parameter, because DeriveParams scans
  // the expanded text.
  for (const auto& marker : *Sql->Macros) {
    result.append(text, done, marker.Pos - done);
    const auto it = std::find_if(Macros.begin(), Macros.end(),
                                 [&](const TMacro& m) { return SameText(m.Name, marker.Name); });
    if (it != Macros.end()) result += it->Value;
    done = marker.Pos + marker.Length;
  }
  result.append(text, done);
  return result;
}

std::string TQuery::TImpl::StatementText() const {
  auto result = Expanded();
  const auto window = FetchWindowClause(Fetch);
  // The window starts on a new line so that a "--" comment ending the last line cannot swallow it.
  // Being appended at the end, it leaves the marker offsets found in Expanded() valid.
  if (!window.empty()) result += "\n" + window;
  return result;
}

void TQuery::TImpl::DeriveMacros() {
  std::vector<TMacro> derived;
  for (const auto& marker : *Sql->Macros) {
    // A macro used several times gets one entry, in order of first appearance. Values carry over
    // by name from the previous list, so adding lines keeps what SetMacro stored, while a macro
    // gone from the text loses its value.
    if (FindByName(derived, marker.Name)) continue;
    const auto* old = FindByName(Macros, marker.Name);
    derived.push_back({marker.Name, old ? old->Value : std::string()});
  }
  Macros = std::move(derived);
  ParamsDerived = false;  // the text changed: derive the parameters again
}

// Brings Params, ParamIndex, ParamMarkers and MarkerParams in line with the current text. The
// early returns go from cheap to costly: nothing touched, then no macros in play, then an
// expansion equal to the last one. Going past them replaces Params, so pointers and references
// obtained earlier become invalid.
void TQuery::TImpl::DeriveParams() const {
  if (ParamsDerived && !MacrosTouched) return;  // neither the lines nor a macro value changed
  MacrosTouched = false;
  // Without macros the expanded text is the joined lines, which only SetLines changes.
  if (ParamsDerived && ParamsFromJoined && Macros.empty()) return;
  auto source = Expanded();
  if (ParamsDerived && !ParamsFromJoined && source == ParamsSource) return;
  auto markers = SharedSqlMarkers(source, ':');
  std::vector<TParam> derived;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::size_t> markerParams;
  markerParams.reserve(markers->size());
  for (const auto& marker : *markers) {
    // ":A, :B, :a" gives the parameters A and B, and MarkerParams 0, 1, 0. The position offered is
    // derived.size(), where the push_back below puts a new parameter; a name already seen keeps
    // its first position.
    const auto [at, added] = index.try_emplace(Upper(marker.Name), derived.size());
    markerParams.push_back(at->second);
    if (!added) continue;
    const auto old = ParamIndex.find(at->first);
    if (old != ParamIndex.end()) {
      // Value, type and Assigned survive a change of text as long as the name does; only the
      // spelling is taken from the new text. Each old entry is moved out at most once, since
      // repeated names have left the loop pass above.
      derived.push_back(std::move(Params[old->second]));
      derived.back().Name = marker.Name;
    } else {
      derived.push_back(TParam{marker.Name, TFieldType::ftUnknown, {}, false});
    }
  }
  Params = std::move(derived);
  ParamIndex = std::move(index);
  ParamMarkers = std::move(markers);
  MarkerParams = std::move(markerParams);
  ParamsFromJoined = Macros.empty();
  // For joined lines no copy is kept, as the check on ParamsFromJoined makes the text comparison
  // unnecessary.
  ParamsSource = ParamsFromJoined ? std::string() : std::move(source);
  ParamsDerived = true;
}

TParam* TQuery::TImpl::FindParam(std::string_view AName) const {
  DeriveParams();
  const auto it = ParamIndex.find(Upper(AName));
  return it == ParamIndex.end() ? nullptr : &Params[it->second];
}

// Clears the links on both sides, because Master and Details are plain pointers: a destroyed query
// left in either would be followed by the next Close or RefreshDetails.
void TQuery::TImpl::Unlink() {
  if (Master) {
    auto& siblings = Master->FImpl->Details;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), Self), siblings.end());
    Master = nullptr;
  }
  for (auto* detail : Details) detail->FImpl->Master = nullptr;
  Details.clear();
}

// ---- TQuery: text ----

TQuery::TQuery(std::string AName) : FImpl(std::make_unique<TImpl>()) {
  // Gives Sql a value before anything else can run, as Text() and Expanded() dereference it
  // without a check.
  FImpl->SetLines({});
  FImpl->Self = this;
  FImpl->Name = std::move(AName);
}

TQuery::~TQuery() {
  try {
    // Has to run before Unlink: Close reaches the details through the list that Unlink empties.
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

TQuery& TQuery::SQL(const std::vector<std::string>& ALines) {
  FImpl->SetLines(ALines);
  // Slots belong to the text they were set for, so they are set again after SQL. AddLines leaves
  // them alone.
  FImpl->Slots = {};
  return *this;
}

TQuery& TQuery::Slots(const TStatementSlots& ASlots) {
  FImpl->Slots = ASlots;
  return *this;
}

const TStatementSlots& TQuery::Slots() const {
  return FImpl->Slots;
}

TQuery& TQuery::AddLine(std::string ALine) {
  return AddLines({std::move(ALine)});
}

TQuery& TQuery::AddLines(const std::vector<std::string>& ALines) {
  // A copy is extended, since the line object is shared and const; SetLines then derives the
  // macros from the whole new text.
  auto lines = FImpl->Sql->Lines;
  lines.insert(lines.end(), ALines.begin(), ALines.end());
  FImpl->SetLines(lines);
  return *this;
}

const std::vector<std::string>& TQuery::Lines() const {
  return FImpl->Sql->Lines;
}
std::string TQuery::Text() const {
  return FImpl->Sql->Text;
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

// Change the value through the returned reference before the parameters are next read: that read
// clears MacrosTouched, and a later change needs a new call to be noticed. The reference ends when
// the lines change.
TMacro& TQuery::MacroByName(const std::string& AName) {
  auto* macro = FindByName(FImpl->Macros, AName);
  if (!macro) throw std::invalid_argument("Macro '" + AName + "' not found");
  FImpl->MacrosTouched = true;  // its value may be changed through the reference
  return *macro;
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
  return FImpl->FindParam(AName);
}

TParam& TQuery::ParamByName(const std::string& AName) {
  auto* param = FindParam(AName);
  if (!param) throw std::invalid_argument("Parameter '" + AName + "' not found");
  return *param;
}

TQuery& TQuery::SetParam(const std::string& AName, TValue AValue, TFieldType AType) {
  // One call serves every marker of that name. An unknown name throws, so the text and any macro
  // that brings in the parameter must be set first.
  auto& param = ParamByName(AName);
  param.Value = std::move(AValue);
  param.DataType = AType;
  // Set for a null value too, which keeps a parameter set to null distinct from one that was never
  // set.
  param.Assigned = true;
  return *this;
}

const std::vector<TParam>& TQuery::Params() const {
  FImpl->DeriveParams();
  return FImpl->Params;
}

// ---- Declared fields and fetch options ----

TQuery& TQuery::AddField(TFieldDef ADef) {
  // Names must be unique because lookups by name return the first match.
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
  auto masterFields = SplitNames(AMasterFields);
  auto detailParams = SplitNames(ADetailParams);
  // RefreshDetails walks both lists with one index, so they have to pair up: "ID;KIND" with
  // "P_ID;P_KIND" feeds ID to P_ID and KIND to P_KIND.
  if (masterFields.size() != detailParams.size())
    throw std::invalid_argument("Master fields and detail parameters of '" + FImpl->Name +
                                "' differ in number");
  if (AMaster == this) throw std::invalid_argument("A query cannot be its own master");
  FImpl->Master = AMaster;
  FImpl->MasterFields = std::move(masterFields);
  FImpl->DetailParams = std::move(detailParams);
  // Linking runs nothing: the detail is filled when the master next opens or moves to another row.
  // A null master leaves the query without one.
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
  for (std::size_t i = 0; i < FImpl->Fields.size(); ++i)
    if (SameText(FImpl->Fields[i].Name, AName)) return static_cast<int>(i);
  // An unknown name is reported as -1 and not thrown; callers turn it into an error of their own.
  return -1;
}

const TValue& TQuery::Value(int AIndex) const {
  // Called only for its range check, which throws on a bad index.
  Field(AIndex);
  // Static, so the returned reference stays valid. It stands in when Row holds fewer values than
  // there are fields, as for a result without a current row.
  static const TValue kNull;
  const auto index = static_cast<std::size_t>(AIndex);
  return index < FImpl->Row.size() ? FImpl->Row[index] : kNull;
}

const TValue& TQuery::FieldValue(const std::string& AName) const {
  const auto index = FieldIndex(AName);
  if (index < 0) throw std::invalid_argument("Field '" + AName + "' not found");
  return Value(index);
}

TQuery& TQuery::UpdateTableName(std::string ATable) {
  FImpl->UpdateTable = std::move(ATable);
  return *this;
}

void TQuery::Append() {
  if (!FImpl->Active) throw std::logic_error("Cannot perform this operation on a closed dataset");
  if (FImpl->State == TDataSetState::dsInsert) Post();
  // Must precede SetFieldValue and Post, which both rely on the ReadOnly and AutoIncrement marks
  // it puts on identity fields.
  FImpl->MarkIdentities();
  // Kept so that Cancel can bring the current row back.
  FImpl->BrowseRow = std::move(FImpl->Row);
  FImpl->Row.assign(FImpl->Fields.size(), TValue{});
  // Runs parallel to Row and Fields. It tells a field never touched, which ApplyUpdates leaves to
  // the column default, from one set to null, which is written as null.
  FImpl->RowAssigned.assign(FImpl->Fields.size(), false);
  FImpl->State = TDataSetState::dsInsert;
}

void TQuery::SetFieldValue(const std::string& AName, TValue AValue) {
  if (FImpl->State != TDataSetState::dsInsert) throw std::logic_error("Dataset not in insert mode");
  const auto index = FieldIndex(AName);
  if (index < 0) throw std::invalid_argument("Field '" + AName + "' not found");
  const auto& def = FImpl->Fields[static_cast<std::size_t>(index)];
  // Fields that ApplyUpdates would leave out of the insert are refused here, so a value is not
  // silently lost.
  if (def.ReadOnly || def.AutoIncrement)
    throw std::logic_error("Field '" + def.Name + "' cannot be modified");
  FImpl->Row[static_cast<std::size_t>(index)] = std::move(AValue);
  FImpl->RowAssigned[static_cast<std::size_t>(index)] = true;
}

void TQuery::Post() {
  if (FImpl->State != TDataSetState::dsInsert) return;
  for (std::size_t i = 0; i < FImpl->Fields.size(); ++i) {
    const auto& def = FImpl->Fields[i];
    // A throw here leaves the query in insert mode with the record intact, so the missing value
    // can be set and Post called again. An untouched field is null as well, so a required field
    // needs a value even if its column has a default.
    if (def.Required && !def.ReadOnly && !def.AutoIncrement && IsNull(FImpl->Row[i]))
      throw std::invalid_argument("Field '" + def.Name + "' must have a value");
  }
  // The record is only queued; nothing reaches the server before ApplyUpdates.
  FImpl->Pending.push_back({FImpl->Row, FImpl->RowAssigned});
  FImpl->State = TDataSetState::dsBrowse;
}

void TQuery::Cancel() {
  if (FImpl->State != TDataSetState::dsInsert) return;
  // Discards only the record being entered; those already posted stay in Pending.
  FImpl->Row = std::move(FImpl->BrowseRow);
  FImpl->State = TDataSetState::dsBrowse;
}

int TQuery::PendingUpdates() const {
  // A record still being entered is not counted until it is posted.
  return static_cast<int>(FImpl->Pending.size());
}

}  // namespace vorn::platform

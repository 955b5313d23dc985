/*
 * Turns a list of query designs into live queries on one connection, reads through them and
 * inserts JSON documents with nested details. The constructor builds and links the queries before
 * it takes the context, which supplies the year and the list parameters. An insert opens the query
 * and its details, appends a record, fills it recursively from the JSON, validates it and only
 * then stores it. Validation, logging and storing report through a response, and any message in it
 * stops the steps that follow.
 */
#include "Services.Base.h"

#include "Db.Error.h"
#include "Json.Text.h"
#include "Request.Params.Error.h"
#include "Text.h"
#include "Utils.DataSetUtils.h"

#include <boost/json/array.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace vorn {

using platform::TDataSetState;
using platform::TFieldType;
using platform::TQuery;
using platform::TValue;

namespace {

// The clock is read without a time zone, so the year turns at midnight UTC.
int CurrentYear() {
  const std::chrono::year_month_day today{
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  return static_cast<int>(today.year());
}

// The number must take up the entire text: "12" gives 12, while "12a", " 12", an empty text and a
// value too large for T all give 0.
template <class T>
T WholeNumber(const std::string& AText) {
  T result{};
  auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), result);
  if (ec != std::errc() || end != AText.data() + AText.size()) return T{};
  return result;
}

// Needs at least year, month and day. The time is read from offset 11, past the ten characters of
// the date and one separator of any kind: "2024-03-05T10:20" gives 10:20, with seconds and
// milliseconds left at 0.
bool ReadDateTime(const std::string& AText, platform::TDateTime& AOut, bool ADateOnly) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  int n = std::sscanf(AText.c_str(), "%4d-%2d-%2d", &y, &mo, &d);
  if (n != 3) return false;
  if (!ADateOnly && AText.size() > 10)
    std::sscanf(AText.c_str() + 11, "%2d:%2d:%2d.%3d", &h, &mi, &s, &ms);
  AOut = {{y, mo, d}, {h, mi, s, ms}};
  return true;
}

// A JSON member converted to the type of the field that receives it.
TValue FieldValueFromJson(TFieldType AType, const boost::json::value& AValue) {
  const std::string text = platform::JsonText(AValue);
  switch (AType) {
    case TFieldType::ftSmallint:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftWord:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
      return WholeNumber<std::int32_t>(text);
    case TFieldType::ftLongWord:
    case TFieldType::ftLargeint:
      return WholeNumber<std::int64_t>(text);
    case TFieldType::ftBoolean:
      return AValue.is_bool() ? AValue.get_bool() : (text == "true" || text == "1");
    case TFieldType::ftFloat:
    case TFieldType::ftSingle:
    case TFieldType::ftExtended:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      if (AValue.is_number()) return AValue.to_number<double>();
      return WholeNumber<double>(text);
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: {
      platform::TDateTime dt;
      // Text that does not start like a date is handed on unchanged as text instead of being
      // replaced by a made-up date.
      if (!ReadDateTime(text, dt, AType == TFieldType::ftDate)) return text;
      if (AType == TFieldType::ftDate) return dt.Date;
      return dt;
    }
    default:
      return text;
  }
}

void RemoveInvalidPairs(boost::json::value& AValue, const std::vector<std::string>& APairs) {
  if (auto* object = AValue.if_object()) {
    for (auto it = object->begin(); it != object->end();) {
      if (std::find(APairs.begin(), APairs.end(), platform::Lower(std::string(it->key()))) !=
          APairs.end()) {
        // erase returns the position to look at next, so the iterator moves on by itself only in
        // the other branch. Names are lower-cased before the comparison, which is why APairs must
        // hold lower-case names.
        it = object->erase(it);
      } else {
        RemoveInvalidPairs(it->value(), APairs);
        ++it;
      }
    }
  } else if (auto* array = AValue.if_array()) {
    for (auto& item : *array) RemoveInvalidPairs(item, APairs);
  }
}

// Detail datasets are named after their query less a leading "mt" or "qry".
std::string DetailMemberName(const std::string& AQueryName) {
  std::string name = AQueryName;
  // At most one prefix goes, and its case matters: "qryItens Pedido" becomes "itenspedido",
  // "mtItens" becomes "itens".
  if (name.rfind("mt", 0) == 0)
    name.erase(0, 2);
  else if (name.rfind("qry", 0) == 0)
    name.erase(0, 3);
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return platform::Lower(name);
}

}  // namespace

int ServiceErrorStatus(const std::exception& AError) {
  return dynamic_cast<const EQueryParamsError*>(&AError) ? 400 : 0;
}

TServiceBase::TServiceBase(IServiceBaseContextPtr AContext, const TDesigns& ADesigns)
    : FParamsHandler(TParamsHandler::New()), FDesigns(ADesigns), FExercicio(CurrentYear()) {
  for (const TQueryDesign* design : FDesigns) {
    auto query = std::make_unique<TQuery>(design->Name);
    query->Connection(&Connection);
    design->ApplyTo(*query);
    // Every service query fetches all its rows and skips none; paging sets its own window.
    query->FetchOptions() = platform::TFetchOptions{};
    FQuerys.push_back(std::move(query));
  }
  // Linking waits until all queries exist, because a detail's design may stand before its
  // master's. The raw master pointer stays good as FQuerys grows, since the vector holds
  // unique_ptrs and the queries themselves do not move.
  for (std::size_t i = 0; i < FDesigns.size(); ++i) {
    const TMasterLink& link = FDesigns[i]->Link;
    if (link.Master.empty()) continue;
    const auto master = std::find_if(FQuerys.begin(), FQuerys.end(), [&](const auto& AQuery) {
      return AQuery->Name() == link.Master;
    });
    if (master == FQuerys.end())
      throw std::logic_error("Master '" + link.Master + "' of '" + FDesigns[i]->Name +
                             "' is no design of the service");
    FQuerys[i]->MasterSource(master->get(), link.MasterFields, link.DetailParams);
  }
  SetContext(std::move(AContext));
}

TServiceBase::~TServiceBase() {
  // Queries go before the connection they are bound to.
  FQuerys.clear();
}

void TServiceBase::SetContext(IServiceBaseContextPtr AContext) {
  if (!AContext || FContext) return;
  FContext = std::move(AContext);
  FExercicio = CurrentYear();
  if (const boost::json::object* payload = FContext->Payload()) {
    // A missing or null member keeps the current year. Both "2023" and 2023 give 2023; a text that
    // is no whole number gives 0, and a number with a fraction raises.
    if (const auto* year = payload->if_contains("x-exercicio"); year && !year->is_null())
      FExercicio = year->is_string() ? WholeNumber<int>(std::string(year->get_string()))
                                     : static_cast<int>(year->to_number<std::int64_t>());
  }
  FQueryParams = FContext->QueryParams();
}

TQuery& TServiceBase::Query(const TQueryDesign& ADesign) {
  // Designs are matched by address, not by name, so a copy of a design is refused. The position
  // found serves as index into FQuerys, which must keep the same order as FDesigns.
  const auto found = std::find(FDesigns.begin(), FDesigns.end(), &ADesign);
  if (found == FDesigns.end())
    throw std::logic_error("'" + ADesign.Name + "' is no design of the service");
  return *FQuerys[static_cast<std::size_t>(found - FDesigns.begin())];
}

TQuery& TServiceBase::OpenList(const TQueryDesign& ADesign, const TQueryParams& AParams) {
  TQuery& query = Query(ADesign);
  query.Close();
  // One handler serves every list of the service, so each call hands it the parameters and the
  // query anew before it opens.
  FParamsHandler->QueryParams(AParams).Query(&query).HandlerParams();
  return FParamsHandler->Open();
}

TQuery& TServiceBase::Open(const TQueryDesign& ADesign, const TParamTexts& AParams) {
  TQuery& query = Query(ADesign);
  query.Close();
  for (const auto& [name, text] : AParams) query.SetParam(name, text, TFieldType::ftString);
  query.Open();
  return query;
}

void TServiceBase::OpenDetails(TQuery& AQuery) {
  for (TQuery* detail : AQuery.Details()) {
    if (!detail->Active()) {
      const std::string condition = TDataSetUtils::GetEmptySQL(*detail);
      // A query with a "filters" macro gets the condition after the macro's present value, keeping
      // what was there; another gets it as an extra SQL line. A detail that is already active
      // keeps its rows, yet its own details are still visited.
      if (detail->HasMacro("filters")) {
        auto& macro = detail->MacroByName("filters");
        detail->SetMacro("filters", macro.Value + " " + condition);
      } else {
        detail->AddLine(condition);
      }
      detail->Open();
    }
    OpenDetails(*detail);
  }
}

// Expects AQuery to be on a freshly appended record. JSON members without a matching field are
// ignored, and fields without a member keep the value they have.
void TServiceBase::LoadRecord(TQuery& AQuery, const boost::json::object& AJSON) {
  for (int i = 0, n = static_cast<int>(AQuery.FieldDefs().size()); i < n; ++i) {
    const auto& def = AQuery.FieldDefs()[i];
    if (def.ReadOnly) continue;
    const boost::json::value* member = AJSON.if_contains(platform::Lower(def.Name));
    if (!member) member = AJSON.if_contains(def.Name);
    if (!member) continue;
    // Null and empty text both store NULL, whatever the field's type, so they never reach the
    // conversion, which would turn "" into 0 for an integer field.
    if (member->is_null() || platform::JsonText(*member).empty()) {
      AQuery.SetFieldValue(def.Name, std::monostate{});
    } else {
      AQuery.SetFieldValue(def.Name, FieldValueFromJson(def.DataType, *member));
    }
  }
  // The master record is posted before its details are appended, so they find it in place. With a
  // detail "qryItens", {"itens": [{...}, {...}]} then appends two records, each loaded by this
  // same method.
  AQuery.Post();
  for (TQuery* detail : AQuery.Details()) {
    const boost::json::value* rows = AJSON.if_contains(DetailMemberName(detail->Name()));
    if (!rows || !rows->is_array()) continue;
    for (const auto& row : rows->get_array()) {
      if (!row.is_object()) continue;
      detail->Append();
      LoadRecord(*detail, row.get_object());
    }
  }
}

void TServiceBase::AppendFromJSON(TQuery& AQuery, boost::json::object AJSON,
                                  IResponsePtr& AResponse, const std::function<void()>& AProc) {
  // The removal works on a JSON value, so the object is moved into one and back out, without a
  // copy.
  if (!FInvalidPairs.empty()) {
    boost::json::value holder(std::move(AJSON));
    RemoveInvalidPairs(holder, FInvalidPairs);
    AJSON = std::move(holder.get_object());
  }
  if (!AQuery.Active()) {
    AQuery.AddLine(TDataSetUtils::GetEmptySQL(AQuery));
    AQuery.Open();
  }
  OpenDetails(AQuery);
  AQuery.Append();
  // Runs on the new, still unfilled record, so what it sets acts as a default: a field it sets to
  // 1 ends as 2 when the JSON says 2.
  if (AProc) AProc();
  LoadRecord(AQuery, AJSON);
  AResponse = Validate(AQuery);
  if (AResponse->IsEmpty()) AResponse = ApplyUpdates({&AQuery});
}

IResponsePtr TServiceBase::Validate(TQuery&) {
  return TResponse::New();
}

// Runs inside the transaction of ApplyUpdates. An override that returns a message makes a
// transaction started there roll back; this one returns none.
IResponsePtr TServiceBase::SaveLog() {
  return TResponse::New();
}

IResponsePtr TServiceBase::ApplyUpdates(const TQuerys& AQuerys) {
  IResponsePtr response = TResponse::New();
  auto& connection = GetConnection();
  bool started = false;
  try {
    // Only the call that started the transaction ends it; started remembers that for the commit
    // and for both rollbacks.
    if (!connection.InTransaction()) {
      connection.StartTransaction();
      started = true;
    }
    for (TQuery* query : AQuerys) {
      // A record still being inserted is posted first, so that it counts among the pending updates
      // checked next.
      if (query->State() == TDataSetState::dsInsert) query->Post();
      if (query->PendingUpdates() > 0) query->ApplyUpdates();
    }
    response = SaveLog();
    if (started) {
      if (response->IsEmpty())
        connection.Commit();
      else if (connection.InTransaction())
        connection.Rollback();
    }
    if (response->IsEmpty()) AfterCommit();
  } catch (const std::exception& e) {
    if (started && connection.InTransaction()) connection.Rollback();
    response->Error(e.what());
  }
  return response;
}

}  // namespace vorn

#include "Resource.Insert.h"

#include "Db.Connection.h"
#include "Json.Text.h"
#include "Text.h"
#include "Utils.DataSetUtils.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>

namespace vorn {

using platform::TDataSetState;
using platform::TFieldType;
using platform::TQuery;
using platform::TValue;

namespace {

template <class T>
T WholeNumber(const std::string& AText) {
  T result{};
  auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), result);
  if (ec != std::errc() || end != AText.data() + AText.size()) return T{};
  return result;
}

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
      if (!ReadDateTime(text, dt, AType == TFieldType::ftDate)) return text;
      if (AType == TFieldType::ftDate) return dt.Date;
      return dt;
    }
    default:
      return text;
  }
}

// Detail datasets are named after their query less a leading "mt" or "qry".
std::string DetailMemberName(const std::string& AQueryName) {
  std::string name = AQueryName;
  if (name.rfind("mt", 0) == 0)
    name.erase(0, 2);
  else if (name.rfind("qry", 0) == 0)
    name.erase(0, 3);
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return platform::Lower(name);
}

void OpenDetails(TQuery& AQuery) {
  for (TQuery* detail : AQuery.Details()) {
    if (!detail->Active()) {
      const std::string condition = TDataSetUtils::GetEmptySQL(*detail);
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

void LoadRecord(TQuery& AQuery, const boost::json::object& AJSON) {
  for (int i = 0, n = static_cast<int>(AQuery.FieldDefs().size()); i < n; ++i) {
    const auto& def = AQuery.FieldDefs()[i];
    if (def.ReadOnly) continue;
    const boost::json::value* member = InsertMember(AJSON, def.Name);
    if (!member) continue;
    if (member->is_null() || platform::JsonText(*member).empty()) {
      AQuery.SetFieldValue(def.Name, std::monostate{});
    } else {
      AQuery.SetFieldValue(def.Name, FieldValueFromJson(def.DataType, *member));
    }
  }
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

}  // namespace

const boost::json::value* InsertMember(const boost::json::object& AJSON,
                                       const std::string& AField) {
  const boost::json::value* member = AJSON.if_contains(platform::Lower(AField));
  return member ? member : AJSON.if_contains(AField);
}

void StoreRecord(TQuery& AQuery) {
  if (AQuery.State() == TDataSetState::dsInsert) AQuery.Post();
  if (AQuery.PendingUpdates() > 0) AQuery.ApplyUpdates();
}

void InsertFromJson(TQuery& AQuery, const boost::json::object& AJSON, TMessageEnvelope& AEnvelope,
                    const TInsertCheck& ACheck, const TInsertStore& AStore) {
  if (!AQuery.Active()) {
    AQuery.AddLine(TDataSetUtils::GetEmptySQL(AQuery));
    AQuery.Open();
  }
  OpenDetails(AQuery);
  AQuery.Append();
  LoadRecord(AQuery, AJSON);
  if (ACheck) ACheck(AEnvelope);
  if (AEnvelope.HasMessages()) return;
  // A query without a connection is a stand-in's: AStore then decides what storing means.
  platform::TDbConnection* connection = AQuery.Connection();
  try {
    std::optional<platform::TTransaction> own;
    if (connection && !connection->InTransaction()) own.emplace(*connection);
    AStore(AQuery);
    if (own) own->Commit();
  } catch (const std::exception& e) {
    AEnvelope.Error(e.what());
  }
}

}  // namespace vorn

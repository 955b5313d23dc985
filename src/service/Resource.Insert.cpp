/*
 * Builds one INSERT from a JSON object and hands it to a store callback. InsertFromJson drives the
 * sequence: InsertStatement picks, converts and checks the fields, then the optional check may add
 * messages, and the statement reaches the store only while the envelope is empty. Values travel as
 * bindings, whereas table and column names become part of the SQL text and must pass IsIdentifier
 * first. Exceptions from building or checking reach the caller; standard exceptions from the store
 * become messages.
 */
#include "Resource.Insert.h"

#include "Db.Cursor.h"
#include "Db.SqlText.h"
#include "Http.Types.h"
#include "Json.Text.h"
#include "Text.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>

namespace vorn {

using platform::TFieldType;
using platform::TValue;

namespace {

// AText, all of it, as a decimal number; 0 for anything else.
double NumberOrZero(const std::string& AText) {
  double result = 0;
  const auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), result);
  return ec == std::errc() && end == AText.data() + AText.size() ? result : 0;
}

bool ReadDateTime(const std::string& AText, platform::TDateTime& AOut, bool ADateOnly) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  int n = std::sscanf(AText.c_str(), "%4d-%2d-%2d", &y, &mo, &d);
  if (n != 3) return false;
  // Offset 11 skips the ten date characters and one separator, so "T" and a space both work.
  // "2024-05-01T10:30" gives 10 and 30, with seconds and milliseconds left at 0. Text of exactly
  // 11 characters points at the terminator and reads no time.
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
      // Text that does not parse becomes 0, not null, so it also satisfies a required field.
      return platform::ParseWholeNumber<std::int32_t>(text).value_or(0);
    case TFieldType::ftLongWord:
    case TFieldType::ftLargeint:
      return platform::ParseWholeNumber<std::int64_t>(text).value_or(0);
    case TFieldType::ftBoolean:
      // Besides a JSON boolean, only the exact texts "true" and "1" count as true; "True" gives
      // false.
      return AValue.is_bool() ? AValue.get_bool() : (text == "true" || text == "1");
    case TFieldType::ftFloat:
    case TFieldType::ftSingle:
    case TFieldType::ftExtended:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      // JSON numbers convert directly; a string must be a complete decimal number, so "1.5" gives
      // 1.5 and "1,5" gives 0.
      if (AValue.is_number()) return AValue.to_number<double>();
      return NumberOrZero(text);
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: {
      platform::TDateTime dt;
      // Text without a readable date is bound unchanged, leaving its conversion to the database
      // instead of replacing it with an invented date.
      if (!ReadDateTime(text, dt, AType == TFieldType::ftDate)) return text;
      if (AType == TFieldType::ftDate) return dt.Date;
      return dt;
    }
    default:
      return text;
  }
}

// The database gives these fields their values.
bool Writable(const platform::TFieldDef& AField) {
  return !AField.ReadOnly && !AField.AutoIncrement && AField.DataType != TFieldType::ftAutoInc;
}

// The table column a field writes to: its origin's last part, else its name.
std::string ColumnOf(const platform::TFieldDef& AField) {
  const auto& source = AField.Origin.empty() ? AField.Name : AField.Origin;
  const auto dot = source.rfind('.');
  return dot == std::string::npos ? source : source.substr(dot + 1);
}

}  // namespace

const boost::json::value* InsertMember(const boost::json::object& AJSON,
                                       const std::string& AField) {
  // A member holding null still counts as found, so a lower-case null hides a value under the
  // field's own name.
  const boost::json::value* member = AJSON.if_contains(platform::Lower(AField));
  return member ? member : AJSON.if_contains(AField);
}

platform::TStatement InsertStatement(const TQueryDesign& ADesign,
                                     const boost::json::object& AJSON) {
  platform::TStatement insert;
  std::string columns, markers;
  for (const auto& field : ADesign.Fields) {
    if (!Writable(field)) continue;
    const boost::json::value* member = InsertMember(AJSON, field.Name);
    TValue value;
    // Empty text must not reach the conversion, which would turn it into 0 or false where null is
    // meant.
    if (member && !member->is_null() && !platform::JsonText(*member).empty())
      value = FieldValueFromJson(field.DataType, *member);
    // This test comes before the one for a missing member, so a required field absent from the
    // JSON raises too and is never left to a table default.
    if (field.Required && platform::IsNull(value))
      throw platform::EHttpError(500, "Field '" + field.Name + "' must have a value");
    // An absent member drops the column from the statement; a null one keeps it and writes an
    // explicit null.
    if (!member) continue;
    const std::string column = ColumnOf(field);
    if (!platform::IsIdentifier(column))
      throw platform::EHttpError(500, "Invalid column name '" + column + "'");
    // The column doubles as parameter name: columns A and B give "A, B" and ":A, :B", with
    // bindings named A and B.
    columns += (columns.empty() ? "" : ", ") + column;
    markers += (markers.empty() ? ":" : ", :") + column;
    insert.Bindings.push_back({column, std::move(value), field.DataType});
  }
  const std::string table = platform::FirstTableAfterFrom(ADesign.Text());
  if (!platform::IsIdentifier(table))
    throw platform::EHttpError(500, "Query '" + ADesign.Name + "' has no table to insert into");
  // With no member to write, an empty column list would not be valid SQL, hence the "default
  // values" form.
  insert.Text = columns.empty()
                    ? "insert into " + table + " default values"
                    : "insert into " + table + " (" + columns + ") values (" + markers + ")";
  return insert;
}

void StoreRecord(platform::TDbConnection& AConnection, const platform::TStatement& AInsert) {
  std::optional<platform::TTransaction> own;
  // With a transaction already open, own stays empty and nothing is committed here; otherwise
  // leaving by an exception skips the Commit below.
  if (!AConnection.InTransaction()) own.emplace(AConnection);
  platform::Execute(AConnection, AInsert, platform::TTextFit::Exact);
  if (own) own->Commit();
}

void InsertFromJson(const TQueryDesign& ADesign, const boost::json::object& AJSON,
                    TMessageEnvelope& AEnvelope, const TInsertCheck& ACheck,
                    const TInsertStore& AStore) {
  // Built outside the try, so a missing required value keeps its status 500 instead of becoming a
  // message.
  const platform::TStatement insert = InsertStatement(ADesign, AJSON);
  // ACheck may be an empty function; AStore is called without such a test and must be set.
  // Messages the envelope held before this call stop the insert as well.
  if (ACheck) ACheck(AEnvelope);
  if (AEnvelope.HasMessages()) return;
  try {
    AStore(insert);
  } catch (const std::exception& e) {
    AEnvelope.Error(e.what());
  }
}

}  // namespace vorn

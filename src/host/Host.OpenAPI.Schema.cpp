#include "Host.OpenAPI.Schema.h"

#include "Json.DataSetWriter.h"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>

#include <algorithm>
#include <iterator>

namespace vorn {

namespace json = boost::json;
using enum platform::TFieldType;

namespace {

// The value of each field type as answers write it.
struct TTypeSchema {
  platform::TFieldType Type;
  const char* Schema;
  bool Sized = false;  // the field's size limits the text
};
constexpr TTypeSchema kTypeSchemas[] = {
    {ftString, R"({"type":"string"})", true},
    {ftFixedChar, R"({"type":"string"})", true},
    {ftWideString, R"({"type":"string"})", true},
    {ftMemo, R"({"type":"string"})"},
    {ftWideMemo, R"({"type":"string"})"},
    {ftGuid, R"({"type":"string"})"},
    {ftSmallint, R"({"type":"integer"})"},
    {ftShortint, R"({"type":"integer"})"},
    {ftByte, R"({"type":"integer"})"},
    {ftWord, R"({"type":"integer"})"},
    {ftInteger, R"({"type":"integer"})"},
    {ftLongWord, R"({"type":"integer"})"},
    {ftLargeint, R"({"type":"integer"})"},
    {ftAutoInc, R"({"type":"integer"})"},
    {ftBoolean, R"({"type":"boolean"})"},
    {ftFloat, R"({"type":"number"})"},
    {ftSingle, R"({"type":"number"})"},
    {ftExtended, R"({"type":"number"})"},
    {ftCurrency, R"({"type":"number"})"},
    {ftBCD, R"({"type":"number"})"},
    {ftFMTBcd, R"({"type":"number"})"},
    {ftDate, R"({"type":"string","format":"date"})"},
    {ftTime, R"({"type":"string","pattern":"^[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}$"})"},
    {ftDateTime, R"({"type":"string","format":"date-time"})"},
    {ftTimeStamp, R"({"type":"string","format":"date-time"})"},
    {ftBytes, R"({"type":"string","pattern":"^([0-9A-F]{2})*$"})"},
    {ftVarBytes, R"({"type":"string","pattern":"^([0-9A-F]{2})*$"})"},
    {ftBlob, R"({"type":"string","contentEncoding":"base64"})"},
};

json::object TypeOnly(const char* AType) {
  return {{"type", AType}};
}

json::object ObjectOf(json::object AProperties, json::array ARequired) {
  return {{"type", "object"},
          {"properties", std::move(AProperties)},
          {"required", std::move(ARequired)}};
}

// A row of a list: a record, or a bare value when the design has one field (written without
// null: a null is sent as the field's empty value). Types not known before the statement runs
// allow any value.
json::object RowSchema(const TQueryDesign& ADesign, const TRouteAnswer& AAnswer) {
  if (ADesign.Fields.empty()) return {{"description", "A row: the columns of the statement"}};
  if (ADesign.Fields.size() == 1) {
    const platform::TFieldDef& field = ADesign.Fields.front();
    switch (field.DataType) {
      case ftAutoInc:
      case ftLongWord:
        return TypeOnly("string");
      case ftFixedChar:
      case ftWord:
      case ftByte:
      case ftExtended:
        return {};  // such a list is answered with an error
      default:
        return ValueSchema(field.DataType, field.Size, false);
    }
  }
  return RecordSchema(ADesign, AAnswer);
}

// The rows of several designs, one after the other: one schema when they agree.
json::object RowsSchema(const TRouteAnswer& AAnswer) {
  json::array rows;
  for (const TQueryDesign* design : AAnswer.Designs) {
    json::value row = RowSchema(*design, AAnswer);
    bool known = false;
    for (const json::value& seen : rows) known = known || seen == row;
    if (!known) rows.push_back(std::move(row));
  }
  if (rows.size() == 1) return std::move(rows.front().as_object());
  return {{"anyOf", std::move(rows)}};
}

json::object ArrayOf(json::object AItems) {
  return {{"type", "array"}, {"items", std::move(AItems)}};
}

// An answer's record: every visible field, always present, null unless required. An insert's
// body: the fields the insert writes, present when required.
json::object FieldsSchema(const TQueryDesign& ADesign, bool ABody) {
  json::object properties;
  json::array required;
  for (const platform::TFieldDef& field : ADesign.Fields) {
    if (ABody ? field.ReadOnly || field.AutoIncrement : !field.Visible) continue;
    const std::string name = platform::JsonMemberName(field.Name);
    properties[name] = ValueSchema(field.DataType, field.Size, !field.Required);
    if (!ABody || field.Required) required.push_back(json::string(name));
  }
  return ObjectOf(std::move(properties), std::move(required));
}

}  // namespace

json::object ValueSchema(platform::TFieldType AType, int ASize, bool ANullable) {
  const auto found = std::find_if(std::begin(kTypeSchemas), std::end(kTypeSchemas),
                                  [&](const TTypeSchema& AEntry) { return AEntry.Type == AType; });
  if (found == std::end(kTypeSchemas)) return {};  // written as an error, never as a value
  json::object schema = json::parse(found->Schema).as_object();
  if (ASize > 0 && found->Sized) schema["maxLength"] = ASize;
  if (ANullable) schema["type"] = json::array{schema["type"], "null"};
  return schema;
}

json::object RecordSchema(const TQueryDesign& ADesign, const TRouteAnswer& AAnswer) {
  json::object record = FieldsSchema(ADesign, false);
  // A detail's array is there only when the detail has rows for the record.
  json::object& properties = record["properties"].as_object();
  for (const TQueryDesign* detail : AAnswer.DetailsOf(ADesign))
    properties[platform::DetailArrayName(detail->Name)] = ArrayOf(RecordSchema(*detail, AAnswer));
  return record;
}

json::object BodySchema(const TQueryDesign& ADesign) {
  return FieldsSchema(ADesign, true);
}

json::object AnswerSchema(const TRouteAnswer& AAnswer) {
  switch (AAnswer.Kind) {
    case TAnswerKind::List:
      return ArrayOf(RowsSchema(AAnswer));
    case TAnswerKind::Object:
      return RecordSchema(*AAnswer.Designs.front(), AAnswer);
    case TAnswerKind::Page:
      return ObjectOf({{"data", ArrayOf(RowsSchema(AAnswer))}, {"records", TypeOnly("integer")}},
                      {"data", "records"});
    case TAnswerKind::Json: {
      json::object properties;
      json::array required;
      for (const TAnswerMember& member : AAnswer.Members) {
        properties[member.Name] = ValueSchema(member.Type, 0, false);
        required.push_back(json::string(member.Name));
      }
      return ObjectOf(std::move(properties), std::move(required));
    }
    default:
      return {};
  }
}

}  // namespace vorn

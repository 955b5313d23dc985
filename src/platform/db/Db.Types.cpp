/*
 * Translates field types to names and back by walking one constant table from the top, so both
 * directions agree on every spelling. Neither lookup throws: what has no row comes out as the
 * unknown type or its name.
 */
#include "Db.Types.h"

#include "Db.SqlText.h"
#include "Text.h"

#include <array>
#include <utility>

namespace vorn::platform {

namespace {

// The row count is part of the type: a row too many does not compile, while a missing one leaves a
// value-initialised pair with an empty name at the end.
constexpr std::array<std::pair<TFieldType, std::string_view>, 29> kFieldTypeNames{{
    {TFieldType::ftUnknown, "ftUnknown"},     {TFieldType::ftString, "ftString"},
    {TFieldType::ftFixedChar, "ftFixedChar"}, {TFieldType::ftWideString, "ftWideString"},
    {TFieldType::ftSmallint, "ftSmallint"},   {TFieldType::ftShortint, "ftShortint"},
    {TFieldType::ftByte, "ftByte"},           {TFieldType::ftWord, "ftWord"},
    {TFieldType::ftInteger, "ftInteger"},     {TFieldType::ftLongWord, "ftLongWord"},
    {TFieldType::ftLargeint, "ftLargeint"},   {TFieldType::ftAutoInc, "ftAutoInc"},
    {TFieldType::ftBoolean, "ftBoolean"},     {TFieldType::ftFloat, "ftFloat"},
    {TFieldType::ftSingle, "ftSingle"},       {TFieldType::ftExtended, "ftExtended"},
    {TFieldType::ftCurrency, "ftCurrency"},   {TFieldType::ftBCD, "ftBCD"},
    {TFieldType::ftFMTBcd, "ftFMTBcd"},       {TFieldType::ftDate, "ftDate"},
    {TFieldType::ftTime, "ftTime"},           {TFieldType::ftDateTime, "ftDateTime"},
    {TFieldType::ftTimeStamp, "ftTimeStamp"}, {TFieldType::ftBytes, "ftBytes"},
    {TFieldType::ftVarBytes, "ftVarBytes"},   {TFieldType::ftBlob, "ftBlob"},
    {TFieldType::ftMemo, "ftMemo"},           {TFieldType::ftWideMemo, "ftWideMemo"},
    {TFieldType::ftGuid, "ftGuid"},
}};

}  // namespace

TFieldType FieldTypeFromName(std::string_view AName) {
  for (const auto& [type, name] : kFieldTypeNames)
    if (SameText(name, AName)) return type;
  // A misspelt name gives the same answer as "ftUnknown" itself, so callers cannot tell the two
  // apart.
  return TFieldType::ftUnknown;
}

// The view refers to a string literal, so it stays valid after the call.
std::string_view FieldTypeName(TFieldType AType) {
  for (const auto& [type, name] : kFieldTypeNames)
    if (type == AType) return name;
  return "ftUnknown";
}

}  // namespace vorn::platform

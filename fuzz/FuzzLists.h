#pragma once
// What the list-parameter targets share: the data dictionary they ask instead of a dictionary
// database, and the fields of their commitment list.

#include "Data.Dictionary.Intf.h"
#include "Db.Types.h"

#include <string>
#include <vector>

namespace vorn::fuzz {

// Two known commands; any other id is unknown, as in a real dictionary.
class TDictionaryStandIn final : public IDataDictionary {
 public:
  std::string GetAttributeDescription(const std::string& AName) override { return AName; }
  std::string GetCommandSQL(const std::string& AId) override {
    if (AId == "1") return "E.ANO ?";
    if (AId == "2")
      return "exists (select 1 from LIQUIDACAO L where L.PKEMP = E.PKEMP and L.ANO ?)";
    return "";
  }
  std::string GetCommandAttributeName(const std::string& AId) override {
    return AId == "1" || AId == "2" ? "ANO" : "";
  }
  std::string GetCommandDescription(const std::string& AId) override {
    return AId == "1" || AId == "2" ? "Year" : "";
  }
};

// Declared fields of several types, so that typed conversions run.
inline const std::vector<platform::TFieldDef>& ListFields() {
  using enum platform::TFieldType;
  static const std::vector<platform::TFieldDef> fields{
      {.Name = "PKEMP", .DataType = ftInteger, .Size = 0, .Origin = "PKEMP"},
      {.Name = "NEMPG", .DataType = ftLargeint, .Size = 0, .Origin = "NEMPG"},
      {.Name = "DT_EMP", .DataType = ftDate, .Size = 0, .Origin = "DT_EMP"},
      {.Name = "VADEM", .DataType = ftFloat, .Size = 0, .Origin = "VADEM"},
      {.Name = "NOME", .DataType = ftString, .Size = 50, .Origin = "NOME"},
  };
  return fields;
}

}  // namespace vorn::fuzz

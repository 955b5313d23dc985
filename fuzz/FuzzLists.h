#pragma once
// What the list-parameter targets share: the data dictionary they ask instead of a dictionary
// database, and the fields of their commitment list.

#include "Data.Dictionary.Intf.h"
#include "Db.Query.h"

#include <string>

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
inline void DeclareListFields(platform::TQuery& AQuery) {
  using enum platform::TFieldType;
  AQuery.AddField({.Name = "PKEMP", .DataType = ftInteger, .Size = 0, .Origin = "PKEMP"});
  AQuery.AddField({.Name = "NEMPG", .DataType = ftLargeint, .Size = 0, .Origin = "NEMPG"});
  AQuery.AddField({.Name = "DT_EMP", .DataType = ftDate, .Size = 0, .Origin = "DT_EMP"});
  AQuery.AddField({.Name = "VADEM", .DataType = ftFloat, .Size = 0, .Origin = "VADEM"});
  AQuery.AddField({.Name = "NOME", .DataType = ftString, .Size = 50, .Origin = "NOME"});
}

}  // namespace vorn::fuzz

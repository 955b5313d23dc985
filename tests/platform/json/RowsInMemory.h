#pragma once
// A result held in memory for the tests of the dataset writers, with detail results that follow
// their master's current row.

#include "Json.DataSetWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace vorn::test {

using TRow = std::vector<platform::TValue>;

inline platform::TFieldDef Def(std::string AName, platform::TFieldType AType,
                               bool AVisible = true) {
  platform::TFieldDef field;
  field.Name = std::move(AName);
  field.DataType = AType;
  field.Visible = AVisible;
  return field;
}

// A result held in memory. A detail shows the rows given for the master's current row; moving
// the master refreshes its details, as the query layer does.
class TRows final : public platform::IRowSource {
 public:
  TRows(std::string AName, std::vector<platform::TFieldDef> AFields, std::vector<TRow> ARows = {})
      : FName(std::move(AName)), FFields(std::move(AFields)), FRows(std::move(ARows)) {}

  // Rows of this detail for each master row, in master order.
  TRows& PerMasterRow(std::vector<std::vector<TRow>> ARows) {
    FPerMaster = std::move(ARows);
    Show(0);
    return *this;
  }
  TRows& AddDetail(TRows& ADetail) {
    FDetails.push_back(&ADetail);
    return *this;
  }

  std::string_view Name() const override { return FName; }
  int FieldCount() const override { return static_cast<int>(FFields.size()); }
  const platform::TFieldDef& Field(int AIndex) const override { return FFields.at(AIndex); }
  const platform::TValue& Value(int AIndex) const override { return FRows.at(FPos).at(AIndex); }
  bool Eof() const override { return FPos >= FRows.size(); }
  void Next() override {
    ++FPos;
    for (TRows* detail : FDetails) detail->Show(FPos);
  }
  int DetailCount() const override { return static_cast<int>(FDetails.size()); }
  platform::IRowSource& Detail(int AIndex) override { return *FDetails.at(AIndex); }

 private:
  void Show(std::size_t AMasterRow) {
    FRows = AMasterRow < FPerMaster.size() ? FPerMaster[AMasterRow] : std::vector<TRow>{};
    FPos = 0;
    for (TRows* detail : FDetails) detail->Show(0);
  }

  std::string FName;
  std::vector<platform::TFieldDef> FFields;
  std::vector<TRow> FRows;
  std::vector<std::vector<TRow>> FPerMaster;
  std::vector<TRows*> FDetails;
  std::size_t FPos = 0;
};

}  // namespace vorn::test

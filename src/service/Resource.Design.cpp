#include "Resource.Design.h"

namespace vorn {

void TQueryDesign::ApplyTo(platform::TQuery& AQuery) const {
  AQuery.SQL(Lines).Slots(Slots);
  for (auto def : Fields) {
    if (def.AutoIncrement) def.ReadOnly = true;
    AQuery.AddField(std::move(def));
  }
}

TQueryDesign TQueryDesign::WithLine(std::string ALine) const {
  TQueryDesign design = *this;
  design.Lines.push_back(std::move(ALine));
  return design;
}

}  // namespace vorn

#include "Resource.Design.h"

#include "Db.SqlText.h"

namespace vorn {

std::string TQueryDesign::Text() const {
  const std::string text = platform::JoinedLines(Lines);
  if (text.find('!') == std::string::npos) return text;
  // Design texts repeat request after request: their markers are read once.
  return platform::ExpandMacros(text, *platform::SharedSqlMarkers(text, '!'),
                                [](const std::string&) { return std::string(); });
}

TQueryDesign TQueryDesign::WithLine(std::string ALine) const {
  TQueryDesign design = *this;
  design.Lines.push_back(std::move(ALine));
  return design;
}

}  // namespace vorn

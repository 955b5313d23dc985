#include "Resource.Design.h"

#include "Db.SqlText.h"

namespace vorn {

std::string TQueryDesign::Text() const {
  const std::string text = platform::JoinedLines(Lines);
  if (text.find('!') == std::string::npos) return text;
  const auto macros = platform::FindSqlMarkers(text, '!');
  if (macros.empty()) return text;
  std::string expanded;
  std::size_t done = 0;
  for (const auto& macro : macros) {
    expanded.append(text, done, macro.Pos - done);
    done = macro.Pos + macro.Length;
  }
  return expanded.append(text, done);
}

TQueryDesign TQueryDesign::WithLine(std::string ALine) const {
  TQueryDesign design = *this;
  design.Lines.push_back(std::move(ALine));
  return design;
}

}  // namespace vorn

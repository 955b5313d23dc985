#pragma once
// One filter condition as statement text together with the parameters that text names: both come
// out of one function, so a placeholder and the value bound to it cannot drift apart.

#include "Db.Types.h"
#include "ExpressionLanguage.Types.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn {

// A parameter a condition's text names, with the value bound to it.
struct TBoundParam {
  std::string Name;
  std::optional<std::string> Value;                // as bound ("%" included); none: NULL
  std::optional<platform::TFieldType> ForcedType;  // integer for a month or a year
  bool operator==(const TBoundParam&) const = default;
};

struct TSqlFragment {
  // The text in the pieces it is placed in: the first opens the condition with " and "; each
  // further one (a value of a set, the set's closing bracket) follows it as it is.
  std::vector<std::string> Pieces;
  // The parameters to bind, each named by a placeholder of the pieces. A command whose text has
  // no "?" still carries the values given to it, so that binding them fails.
  std::vector<TBoundParam> Params;
};

// The condition of one filter or command whose values were checked (ParseListRequest). ASubject is
// what it compares: the filter's field reference, or the command's text ("?" where the comparison
// goes); AParam is the base name of its parameters.
TSqlFragment RenderCondition(const TFilter& AFilter, const std::string& ASubject,
                             const std::string& AParam);

}  // namespace vorn

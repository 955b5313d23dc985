#pragma once
// The generic list parameters of a request as plain data: "fields", "commands", "sort", the
// window ("limit", "offset", "ignore-pagination") and the two switches, each entry checked once
// here. A rejected entry fails with an EQueryParamsError that names it.

#include "ExpressionLanguage.Types.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// Names as sent, values decoded; a repeated name keeps its last value.
using TQueryParams = std::map<std::string, std::string>;

// Rows skipped and rows taken.
struct TListWindow {
  int Offset = 0;
  int Limit = 50;
};

struct TListRequest {
  std::vector<TFilter> Fields;             // from "fields", references checked
  std::vector<TFilter> Commands;           // from "commands"
  std::vector<TOrdenation> Sort;           // from "sort", expressions checked
  std::optional<TListWindow> Window;       // none: every row
  bool GenerateFilterDescription = false;  // "x-generate-filter-description"
  bool FindDataType = false;               // "x-find-data-type"
};

// APaging: whether the route pages its list ("limit", "offset" and "ignore-pagination" read);
// without it the request has no window.
TListRequest ParseListRequest(const TQueryParams& AParams, bool APaging);

}  // namespace vorn

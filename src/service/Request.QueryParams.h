#pragma once
// The query parameters of a request as the routes read them.

#include "Http.Types.h"
#include "List.Request.h"

namespace vorn {

// Names as sent (compared case-sensitively), values decoded; a repeated name keeps its last value.
TQueryParams QueryParamsOf(const platform::THttpRequest& ARequest);

}  // namespace vorn

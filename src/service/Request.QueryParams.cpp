/*
 * Copies the parameter pairs in request order, each insert_or_assign overwriting an earlier
 * duplicate.
 */
#include "Request.QueryParams.h"

namespace vorn {

TQueryParams QueryParamsOf(const platform::THttpRequest& ARequest) {
  TQueryParams params;
  for (const auto& [name, value] : ARequest.QueryParams) params.insert_or_assign(name, value);
  return params;
}

}  // namespace vorn

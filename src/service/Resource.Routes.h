#pragma once
// What every resource controller shares: the service of a request, the list and object answers,
// and the route adapters that make a route one line, e.g.
//   ARouter.Get("/empenhos", ListRoute(&TServiceEmpenhos::GetEmpenhos))
//       .Get("/empenhos/:id", ObjectRoute(&TServiceEmpenhos::GetById, "id"));
// The service lives until its answer is written and goes whatever happens.

#include "Db.Query.h"
#include "Http.Types.h"
#include "Request.Params.h"
#include "Services.Base.Context.h"
#include "Services.Base.h"

#include <memory>
#include <string>
#include <type_traits>

namespace vorn {

// The service of this request, connected to the fiscal year the request names.
template <class TService>
std::unique_ptr<TService> NewService(platform::THttpRequest& ARequest) {
  return TServicesFactory::New<TService>(TServiceBaseContext::New(ARequest));
}

// Every row of AQuery as a JSON array.
void SendList(platform::THttpResponse& AResponse, platform::TQuery& AQuery);
// The current row of AQuery, its details' rows nested, as a JSON object; 404 "Registro não
// encontrado!" when the query has no row.
void SendObject(platform::THttpResponse& AResponse, platform::TQuery& AQuery);

using TSender = void (*)(platform::THttpResponse&, platform::TQuery&);

// A handler that runs AOperation on a new service and sends the query it returns with ASend. An
// operation taking the query parameters gets the request's; otherwise it takes one text per name of
// APathNames, the path parameters of those names in order.
template <class TService, class... TArgs, class... TNames>
platform::THandler Route(TSender ASend, platform::TQuery& (TService::*AOperation)(TArgs...),
                         TNames... APathNames) {
  if constexpr (sizeof...(TNames) == 0 && sizeof...(TArgs) == 1 &&
                (std::is_same_v<std::remove_cvref_t<TArgs>, TQueryParams> && ...)) {
    return
        [ASend, AOperation](platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
          auto service = NewService<TService>(ARequest);
          ASend(AResponse, ((*service).*AOperation)(service->QueryParams()));
        };
  } else {
    static_assert(sizeof...(TArgs) == sizeof...(TNames), "one path parameter name per argument");
    static_assert((std::is_convertible_v<const std::string&, TArgs> && ...),
                  "path parameters are passed as text");
    return [ASend, AOperation, APathNames...](platform::THttpRequest& ARequest,
                                              platform::THttpResponse& AResponse) {
      auto service = NewService<TService>(ARequest);
      ASend(AResponse, ((*service).*AOperation)(ARequest.PathParams.at(APathNames)...));
    };
  }
}

// A route answering the rows of the operation's query as a JSON array.
template <class TService, class... TArgs, class... TNames>
platform::THandler ListRoute(platform::TQuery& (TService::*AOperation)(TArgs...),
                             TNames... APathNames) {
  return Route(&SendList, AOperation, APathNames...);
}

// A route answering the current row of the operation's query as a JSON object (404 without one).
template <class TService, class... TArgs, class... TNames>
platform::THandler ObjectRoute(platform::TQuery& (TService::*AOperation)(TArgs...),
                               TNames... APathNames) {
  return Route(&SendObject, AOperation, APathNames...);
}

}  // namespace vorn

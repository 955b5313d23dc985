#pragma once
// What every resource controller shares: the service of a request, the answers (list, object, an
// object built in code, a page with its total, the envelope of a write, no content) and the route
// adapters that make a route one line, e.g.
//   ARouter.Get("/empenhos", ListRoute(&TServiceEmpenhos::GetEmpenhos))
//       .Get("/empenhos/:id", ObjectRoute(&TServiceEmpenhos::GetById, "id"));
// The service lives until its answer is written and goes whatever happens: with the handler, or
// with the body of a list that is still being written.

#include "Db.Query.h"
#include "Http.Types.h"
#include "Request.Params.h"
#include "Server.Response.Handler.h"
#include "Services.Base.Context.h"
#include "Services.Base.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace vorn {

// The service of this request, connected to the fiscal year the request names.
template <class TService>
std::unique_ptr<TService> NewService(platform::THttpRequest& ARequest) {
  return TServicesFactory::New<TService>(TServiceBaseContext::New(ARequest));
}

// The list answers below write a long list while its rows are read (the first piece before they
// return, so that errors there answer as usual): they take AOwner, the object the queries belong
// to (the request's service), and keep it until the last row is written. Without an owner a long
// list is written whole before they return.

// Every row of AQuery as a JSON array.
void SendList(platform::THttpResponse& AResponse, platform::TQuery& AQuery,
              std::shared_ptr<void> AOwner = nullptr);
// The current row of AQuery, its details' rows nested, as a JSON object; 404 "Registro não
// encontrado!" when the query has no row. The owner is not needed after it returns.
void SendObject(platform::THttpResponse& AResponse, platform::TQuery& AQuery,
                std::shared_ptr<void> AOwner = nullptr);

using TSender = void (*)(platform::THttpResponse&, platform::TQuery&, std::shared_ptr<void>);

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
          platform::TQuery& query = ((*service).*AOperation)(service->QueryParams());
          ASend(AResponse, query, std::move(service));
        };
  } else {
    static_assert(sizeof...(TArgs) == sizeof...(TNames), "one path parameter name per argument");
    static_assert((std::is_convertible_v<const std::string&, TArgs> && ...),
                  "path parameters are passed as text");
    return [ASend, AOperation, APathNames...](platform::THttpRequest& ARequest,
                                              platform::THttpResponse& AResponse) {
      auto service = NewService<TService>(ARequest);
      platform::TQuery& query = ((*service).*AOperation)(ARequest.PathParams.at(APathNames)...);
      ASend(AResponse, query, std::move(service));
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

// ---- Answers other than one query ----

// A page of a list and the number of rows of the whole list.
struct TPage {
  platform::TQuery& Data;
  std::int64_t Records;
};

// The rows of several queries, one query after the other, as one JSON array.
void SendList(platform::THttpResponse& AResponse, const TQuerys& AQuerys,
              std::shared_ptr<void> AOwner = nullptr);
// {"data": the rows of the page, "records": the count of the whole list}.
void SendPage(platform::THttpResponse& AResponse, const TPage& APage,
              std::shared_ptr<void> AOwner = nullptr);
// Status 204 without body.
void SendNoContent(platform::THttpResponse& AResponse);
// The request body as a JSON object: the one the JSON-body middleware parsed, else the body text
// parsed here. Text that is no JSON is the caller's fault (400 "Invalid JSON"); JSON that is not an
// object fails with "Invalid class typecast".
boost::json::object BodyObject(const platform::THttpRequest& ARequest);

// Runs AOperation on AService with the path parameters named by APathNames, in order, followed by
// the request's query parameters when the operation takes one argument more.
template <class TService, class TResult, class... TArgs, class... TNames>
decltype(auto) RunOperation(TService& AService, TResult (TService::*AOperation)(TArgs...),
                            const platform::THttpRequest& ARequest, const TNames&... APathNames) {
  if constexpr (sizeof...(TArgs) == sizeof...(TNames) + 1) {
    return (AService.*AOperation)(ARequest.PathParams.at(APathNames)..., AService.QueryParams());
  } else {
    static_assert(sizeof...(TArgs) == sizeof...(TNames), "one path parameter name per argument");
    return (AService.*AOperation)(ARequest.PathParams.at(APathNames)...);
  }
}

// A handler that runs AOperation on a new service (RunOperation) and hands its result to ASend,
// and the service too when ASend takes an owner.
template <class TService, class TResult, class... TArgs, class TSend, class... TNames>
platform::THandler AnswerRoute(TResult (TService::*AOperation)(TArgs...), TSend ASend,
                               TNames... APathNames) {
  return [AOperation, ASend, APathNames...](platform::THttpRequest& ARequest,
                                            platform::THttpResponse& AResponse) {
    auto service = NewService<TService>(ARequest);
    if constexpr (std::is_void_v<TResult>) {
      RunOperation(*service, AOperation, ARequest, APathNames...);
      ASend(AResponse);
    } else if constexpr (std::is_invocable_v<TSend, platform::THttpResponse&, const TResult&,
                                             std::shared_ptr<void>>) {
      const TResult result = RunOperation(*service, AOperation, ARequest, APathNames...);
      ASend(AResponse, result, std::move(service));
    } else {
      ASend(AResponse, RunOperation(*service, AOperation, ARequest, APathNames...));
    }
  };
}

// A route answering the rows of the operation's queries, one after the other, as one JSON array.
template <class TService, class... TArgs, class... TNames>
platform::THandler ListRoute(TQuerys (TService::*AOperation)(TArgs...), TNames... APathNames) {
  return AnswerRoute(
      AOperation,
      [](platform::THttpResponse& AResponse, const TQuerys& AQuerys, std::shared_ptr<void> AOwner) {
        SendList(AResponse, AQuerys, std::move(AOwner));
      },
      APathNames...);
}

// A route answering the object the operation builds, with status 200.
template <class TService, class... TArgs, class... TNames>
platform::THandler JsonRoute(boost::json::object (TService::*AOperation)(TArgs...),
                             TNames... APathNames) {
  return AnswerRoute(
      AOperation,
      [](platform::THttpResponse& AResponse, const boost::json::object& AObject) {
        AResponse.SendJson(AObject);
      },
      APathNames...);
}

// A route answering a page of the operation's list with the count of the whole list.
template <class TService, class... TArgs, class... TNames>
platform::THandler PageRoute(TPage (TService::*AOperation)(TArgs...), TNames... APathNames) {
  return AnswerRoute(AOperation, &SendPage, APathNames...);
}

// A route answering 204 without body once the operation has run.
template <class TService, class... TArgs, class... TNames>
platform::THandler NoContentRoute(void (TService::*AOperation)(TArgs...), TNames... APathNames) {
  return AnswerRoute(AOperation, &SendNoContent, APathNames...);
}

// A write route: the request body as a JSON object (BodyObject, read before any service is made)
// goes to the operation; its envelope answers 400 with the messages when it holds any, 204 without
// body otherwise.
template <class TService>
platform::THandler InsertRoute(IResponsePtr (TService::*AOperation)(boost::json::object)) {
  return [AOperation](platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
    boost::json::object body = BodyObject(ARequest);
    auto service = NewService<TService>(ARequest);
    const IResponsePtr response = ((*service).*AOperation)(std::move(body));
    if (TResponseHandler::New(AResponse)->IsValid(*response)) SendNoContent(AResponse);
  };
}

}  // namespace vorn

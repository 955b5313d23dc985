/*
 * Turns a resource's route table into live routes. Registration first checks the masters of all
 * designs, then checks each route in turn, wraps it and adds it with its description, so a mistake
 * in the table throws before the route it concerns is added. At request time the outer wrapper
 * settles the answer's format, then the inner handler either calls the route's own function or
 * converts the path values, builds the request's scope and opens the design. The handlers keep
 * references into the resource and the data sources, never copies.
 */
#include "Resource.Table.h"

#include "Request.Scope.h"
#include "Resource.Conversion.h"
#include "Resource.Send.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace vorn {

namespace {

// Matches a whole segment, not just a prefix. For the name "id" in "/a/:idade/:id" the first hit
// is followed by "a" and is passed over; the second ends the path and counts.
bool HoldsSegment(const std::string& APath, const std::string& AName) {
  const std::string segment = "/:" + AName;
  for (auto at = APath.find(segment); at != std::string::npos; at = APath.find(segment, at + 1)) {
    const auto end = at + segment.size();
    if (end == APath.size() || APath[end] == '/') return true;
  }
  return false;
}

// Compares addresses, not names or contents: a copy of a listed design is not found.
bool HoldsDesign(const TResource& AResource, const TQueryDesign* ADesign) {
  return std::find(AResource.Designs.begin(), AResource.Designs.end(), ADesign) !=
         AResource.Designs.end();
}

// The order matters: once the first two design checks pass, a route without a handler is known to
// have a design and a kind that RouteHandler can answer, so the handler may dereference the design
// unchecked.
void Check(const TResource& AResource, const TResourceRoute& ARoute) {
  const std::string where = ARoute.Method + " " + ARoute.Path + " of " + AResource.Name;
  // The table handler looks each value up by this name on every request, so a misspelt name is
  // caught here instead.
  for (const auto& param : ARoute.Params)
    if (!HoldsSegment(ARoute.Path, param.Name))
      throw std::logic_error(where + ": no path parameter ':" + param.Name + "'");
  if (!ARoute.Handler && !ARoute.Design)
    throw std::logic_error(where + ": neither a design nor a handler");
  if (!ARoute.Handler && ARoute.Kind != TAnswerKind::List && ARoute.Kind != TAnswerKind::Object)
    throw std::logic_error(where + ": only lists and objects are answered without a handler");
  if (ARoute.Design && !HoldsDesign(AResource, ARoute.Design))
    throw std::logic_error(where + ": '" + ARoute.Design->Name + "' is no design of the resource");
  for (const TQueryDesign* design : ARoute.AnswerDesigns)
    if (!HoldsDesign(AResource, design))
      throw std::logic_error(where + ": '" + design->Name + "' is no design of the resource");
}

// Masters are linked by name, unlike the designs of a route, which are compared by address. A
// design with an empty master name stands on its own and is skipped.
void CheckMasters(const TResource& AResource) {
  for (const TQueryDesign* design : AResource.Designs) {
    const std::string& master = design->Link.Master;
    if (master.empty()) continue;
    const bool found =
        std::any_of(AResource.Designs.begin(), AResource.Designs.end(),
                    [&](const TQueryDesign* AOther) { return AOther->Name == master; });
    if (!found)
      throw std::logic_error("Master '" + master + "' of '" + design->Name + "' is no design of " +
                             AResource.Name);
  }
}

// The handler of a route: its function, or for a table entry: path values converted (whole numbers
// before the database is reached), the request's scope, the design opened and answered.
platform::THandler RouteHandler(const TResource& AResource, const TResourceRoute& ARoute,
                                TDataSources& ASources) {
  // ARoute is an element of the resource's Routes vector, so that vector must not grow, shrink or
  // be replaced once its routes are registered.
  if (ARoute.Handler)
    return
        [&ARoute, &ASources](platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
          ARoute.Handler(ARequest, AResponse, ASources);
        };
  return [&AResource, &ARoute, &ASources](platform::THttpRequest& ARequest,
                                          platform::THttpResponse& AResponse) {
    TBindings bindings;
    for (const auto& param : ARoute.Params) {
      const std::string& text = ARequest.PathParams.at(param.Name);
      // Int64 values are converted before the scope exists, so a failed conversion ends the
      // request without one. The other two conversions bind the text as received.
      if (param.Conversion == TPathConversion::Int64)
        bindings.push_back({param.Param, StrToInt64(text), platform::TFieldType::ftLargeint});
      else
        bindings.push_back({param.Param, text});
    }
    auto scope = std::make_shared<TRequestScope>(ARequest, AResource.Designs, ASources);
    // Runs after the scope is built, so an error in building the scope is reported ahead of a
    // refused fraction, but still before the design is opened.
    for (const auto& param : ARoute.Params)
      if (param.Conversion == TPathConversion::WholeNumber)
        RefuseFraction(ARequest.PathParams.at(param.Name), "Integer");
    platform::TCursor& cursor =
        ARoute.ListParams ? scope->OpenList(*ARoute.Design) : scope->Open(*ARoute.Design, bindings);
    // An object is written completely before SendObject returns, so the scope may end with this
    // handler. A list may still be read afterwards and therefore takes the scope along; moving the
    // pointer leaves the scope itself in place, so the cursor stays valid.
    if (ARoute.Kind == TAnswerKind::Object)
      SendObject(AResponse, cursor);
    else
      SendList(ARequest, AResponse, cursor, std::move(scope));
  };
}

// The handler of a route behind the check of the request's Accept, made before the database is
// reached: lists and pages answer JSON or CSV, every other route JSON. A CSV answer comes as a
// file named after the route and the year, and tells caches that it was chosen by Accept (the JSON
// answer stays as it always was).
platform::THandler Negotiated(const TResourceRoute& ARoute, platform::THandler AHandler) {
  const bool list = ARoute.Kind == TAnswerKind::List || ARoute.Kind == TAnswerKind::Page;
  return [&ARoute, list, AHandler = std::move(AHandler)](platform::THttpRequest& ARequest,
                                                         platform::THttpResponse& AResponse) {
    // Called only for the 406 they throw; the format itself is worked out again when the list is
    // sent.
    if (list)
      ListFormat(ARequest);
    else
      RequireJson(ARequest);
    AHandler(ARequest, AResponse);
    // The content type shows which format was really sent. The headers can still be added here
    // because a long list has only its first piece written by now.
    if (AResponse.ContentType != kCsvContentType) return;
    std::string exercicio;
    // If the name occurs more than once, the last value met wins. Without it the year stays empty
    // and is left out of the name: "/empenhos" gives "empenhos.csv".
    for (const auto& [name, value] : ARequest.QueryParams)
      if (name == "exercicio") exercicio = value;
    AResponse.SetHeader("Vary", "Accept");
    AResponse.SetHeader("Content-Disposition",
                        "attachment; filename=\"" + CsvFileName(ARoute.Path, exercicio) + "\"");
  };
}

}  // namespace

TRouteAnswer AnswerOf(const TResource& AResource, const TResourceRoute& ARoute) {
  TRouteAnswer answer;
  answer.Summary = ARoute.Summary;
  answer.Description = ARoute.Description;
  answer.Kind = ARoute.Kind;
  answer.ServiceDesigns = AResource.Designs;
  answer.Designs = ARoute.AnswerDesigns;
  // Designs listed for the answer take precedence; the route's own design stands in only when
  // there are none. With neither, the list stays empty.
  if (answer.Designs.empty() && ARoute.Design) answer.Designs.push_back(ARoute.Design);
  answer.Members = ARoute.Members;
  answer.ListParams = ARoute.ListParams;
  answer.Paging = ARoute.Paging;
  // Follows the Digits flag rather than the conversion, so a value bound as text can be declared
  // as digits too.
  for (const auto& param : ARoute.Params)
    if (param.Digits) answer.DigitParams.push_back(param.Name);
  return answer;
}

void RegisterResource(platform::TRouter& ARouter, const TResource& AResource,
                      TDataSources& ASources) {
  CheckMasters(AResource);
  // Must stay a reference: the handlers keep the address of the route, and a copy made by the loop
  // would be gone before the first request.
  for (const TResourceRoute& route : AResource.Routes) {
    Check(AResource, route);
    ARouter
        .AddRoute(route.Method, route.Path,
                  Negotiated(route, RouteHandler(AResource, route, ASources)))
        .Describe(AnswerOf(AResource, route));
  }
}

}  // namespace vorn

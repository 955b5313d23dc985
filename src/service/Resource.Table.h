#pragma once
// A resource as data: its designs and its route table. A route that only opens a design is one
// entry, e.g.
//   {.Method = "GET", .Path = "/empenhos/:id", .Kind = TAnswerKind::Object,
//    .Design = &kEmpenhoPorId, .Params = {{"id", "PKEMP"}}}
// A route that does more names a plain function as its Handler; the other members then describe
// its answer for the route listing, and its Params only declare the path values the function reads.
// Summary and Description tell a caller what the route is for (the route listing shows them).

#include "Data.Sources.h"
#include "Db.Connection.h"
#include "Http.Router.h"
#include "Resource.Answer.h"
#include "Resource.Design.h"

#include <string>
#include <vector>

namespace vorn {

// How a path value reaches its statement parameter.
enum class TPathConversion {
  Text,         // bound as text, as received
  WholeNumber,  // refused when a fraction ("1.5"), else bound as text for the database to convert
  Int64,        // read as a 64-bit whole number before the database is reached, bound as such
};

struct TPathParam {
  std::string Name;   // the ":name" segment of the path
  std::string Param;  // the statement parameter it is bound to
  TPathConversion Conversion = TPathConversion::Text;
  // The route listing declares a value of digits: always for a conversion to a whole number, and
  // for a value bound as text that the database converts to one.
  bool Digits = Conversion != TPathConversion::Text;
};

// A route that does more than open its design: a plain function given the request, its answer
// and the data sources the request's scope reads.
using TRouteFunction = void (*)(platform::THttpRequest& ARequest,
                                platform::THttpResponse& AResponse, TDataSources& ASources);

struct TResourceRoute {
  std::string Method;  // "GET", "POST" or "DELETE"
  std::string Path;    // below the prefix, with ":name" segments
  std::string Summary{};
  TAnswerKind Kind = TAnswerKind::List;
  // The design the route opens (List, Object), or whose row a body fills (Insert).
  const TQueryDesign* Design = nullptr;
  std::vector<TPathParam> Params{};
  bool ListParams = false;  // "fields", "commands" and "sort" narrow and order the list
  bool Paging = false;      // "limit", "offset" and "ignore-pagination" page it
  // A route that does more than open its design; nullptr for a table entry.
  TRouteFunction Handler = nullptr;
  TDesigns AnswerDesigns{};              // what a handler's list is made of (empty: Design)
  std::vector<TAnswerMember> Members{};  // what a handler's object holds
  std::string Description{};             // more than the summary says, when there is more
};

struct TResource {
  std::string Name;  // the resource's module name, e.g. "Empenhos"
  TDesigns Designs;  // every design of the resource; details are found among them
  std::vector<TResourceRoute> Routes;
};

// Registers every route of AResource on ARouter, each described by its answer. A path parameter
// that its path does not hold, a design that is not the resource's, or a master that no design of
// the resource names fails here, at start-up.
// AResource and ASources must outlive the router: its handlers refer to them.
void RegisterResource(platform::TRouter& ARouter, const TResource& AResource,
                      TDataSources& ASources);

// The description of ARoute as the route listing holds it.
TRouteAnswer AnswerOf(const TResource& AResource, const TResourceRoute& ARoute);

}  // namespace vorn

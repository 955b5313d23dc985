/*
 * Normalises the route name and binds it to a handler that asks the shared status object for its
 * JSON on each request. The same chained call attaches the route's OpenAPI description, so the
 * schema here must change together with the members GetStatus returns.
 */
#include "Host.Ping.h"

#include "Host.OpenAPI.h"
#include "Text.h"

#include <utility>

namespace vorn {

std::string RoutePath(std::string_view AName) {
  // Trimming comes first so that a slash followed by blanks is still found: "log/ " gives "log".
  // One slash at most is removed: "log//" gives "log/", and "/" gives an empty path.
  std::string path(platform::Trim(AName));
  if (path.ends_with('/')) path.pop_back();
  return path;
}

void RegisterPingRoute(platform::TRouter& ARouter, std::string_view AName,
                       std::shared_ptr<const TServiceStatus> AStatus) {
  // The handler holds its own share of AStatus, which must not be null.
  ARouter
      .Get(RoutePath(AName),
           [status = std::move(AStatus)](platform::THttpRequest&,
                                         platform::THttpResponse& AResponse) {
             AResponse.Status = 200;
             AResponse.SendJson(status->GetStatus());
           })
      .Describe(THostRouteDoc{
          .Summary = "Service status",
          .Description = "The executable's name and version, and when it started (local time, "
                         "dd/mm/yyyy hh:mm:ss). Needs no token.",
          .Responses = R"json({"200": {"description": "The status", "content": {"application/json":
              {"schema": {"type": "object",
                "required": ["server", "serverStatus", "serverVersion", "serverStarted",
                             "companyName"],
                "properties": {"server": {"type": "string"},
                  "serverStatus": {"type": "string", "const": "online"},
                  "serverVersion": {"type": "string", "pattern": "^[0-9]+(\\.[0-9]+){3}$"},
                  "serverStarted": {"type": "string",
                    "pattern": "^[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}$"},
                  "companyName": {"type": "string"}}}}}}})json"});
}

}  // namespace vorn

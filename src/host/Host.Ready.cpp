/*
 * Answers readiness by running the host's checks inside the request and folding their results into
 * one flag. The flag sets both the status code and the JSON body, while the detail of a failed
 * check is written only to the log, tagged with the request's id. Nothing is remembered between
 * requests, so a recovered dependency shows at the next call.
 */
#include "Host.Ready.h"

#include "Host.Check.h"
#include "Host.OpenAPI.h"
#include "Http.RequestId.h"

#include <spdlog/spdlog.h>

#include <boost/json/object.hpp>

namespace vorn {

// The handler copies AAuthUrl but keeps a reference to ASources, which must therefore outlive the
// router's requests.
void RegisterReadyRoute(platform::TRouter& ARouter, const std::string& APath,
                        const std::string& AAuthUrl, TDataSources& ASources) {
  ARouter
      .Get(APath,
           [AAuthUrl, &ASources](platform::THttpRequest& ARequest,
                                 platform::THttpResponse& AResponse) {
             bool ready = true;
             // The loop does not stop at the first failure: with two failed checks out of four,
             // two warnings are logged and the answer is a single 503. An empty result list would
             // leave the flag true and answer 200.
             for (const auto& result : RunChecks(ASources, {AAuthUrl, ""})) {
               if (result.Ok()) continue;
               ready = false;
               spdlog::warn("Not ready: {}{}", CheckLine(result),
                            platform::RequestTag(ARequest.RequestId));
             }
             AResponse.Status = ready ? 200 : 503;
             // The body repeats the flag, which lets a caller tell this 503 from the busy one
             // described below, whose body has "error" instead.
             AResponse.SendJson(boost::json::object{{"ready", ready}});
           })
      .Describe(THostRouteDoc{
          .Summary = "Whether the service can work",
          .Description = "Ready while the settings file, the current year's accounting database, "
                         "the dictionary database and the authentication service answer; which "
                         "check failed goes to the log, never to the caller. Needs no token.",
          .Responses = R"json({
            "200": {"description": "Ready", "content": {"application/json": {
              "schema": {"type": "object", "required": ["ready"],
                         "properties": {"ready": {"type": "boolean", "const": true}}},
              "examples": {"ready": {"summary": "Every check passed",
                                     "value": {"ready": true}}}}}},
            "503": {"description": "Not ready ({\"ready\": false}), or every worker is busy and the queue of waiting requests is full ({\"error\": \"Service Unavailable\"}, with Retry-After)",
              "headers": {"Retry-After": {"description": "Seconds to wait (busy only)",
                                          "schema": {"type": "integer"}}},
              "content": {"application/json": {
                "schema": {"anyOf": [
                  {"type": "object", "required": ["ready"],
                   "properties": {"ready": {"type": "boolean", "const": false}}},
                  {"$ref": "#/components/schemas/Error"}]},
                "examples": {"notReady": {"summary": "A check failed",
                                          "value": {"ready": false}}}}}}})json"});
}

}  // namespace vorn

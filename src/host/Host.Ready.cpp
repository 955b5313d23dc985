#include "Host.Ready.h"

#include "Host.Check.h"

#include <spdlog/spdlog.h>

#include <boost/json/object.hpp>

namespace vorn {

void RegisterReadyRoute(platform::TRouter& ARouter, const std::string& APath,
                        const std::string& AAuthUrl, TDataSources& ASources) {
  ARouter.Get(APath,
              [AAuthUrl, &ASources](platform::THttpRequest&, platform::THttpResponse& AResponse) {
                bool ready = true;
                for (const auto& result : RunChecks(ASources, {AAuthUrl, ""})) {
                  if (result.Ok()) continue;
                  ready = false;
                  spdlog::warn("Not ready: {}", CheckLine(result));
                }
                AResponse.Status = ready ? 200 : 503;
                AResponse.SendJson(boost::json::object{{"ready", ready}});
              });
}

}  // namespace vorn

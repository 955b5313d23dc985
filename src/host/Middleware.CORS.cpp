/*
 * Turns the settings' origin list into a middleware that sets the cross-origin headers before the
 * rest of the chain runs. The list is read and put in lower case once, when the middleware is
 * built, so a later change to the settings file does not reach it. An origin outside the list is
 * not refused: its request is handled as usual and only lacks Access-Control-Allow-Origin, which
 * leaves it to the browser to withhold the answer.
 */
#include "Middleware.CORS.h"

#include "Settings.File.h"
#include "Text.h"

#include <algorithm>
#include <exception>
#include <string_view>

namespace vorn {
namespace {

constexpr std::string_view kAllowHeaders =
    "Accept, Accept-Language, Content-Language, Content-Type, Authorization, Origin, X-ReCaptcha, "
    "x-system, x-headers, x-public-key, x-hostip, x-exercicio, x-hostusername, x-hostname, "
    "x-srv-route, x-skip-interceptor, x-username, tj-token";
constexpr std::string_view kAllowMethods = "GET, POST, PUT, DELETE, PATCH, OPTIONS";

}  // namespace

std::vector<std::string> ReadAllowedOrigins(const std::string& ASettingsFile) {
  try {
    return ReadSettings(ASettingsFile).OrigensPermitidas;
  } catch (const std::exception&) {
    return {};  // no settings file: no origin is allowed
  }
}

platform::TMiddleware CORSFromSettings(const std::string& ASettingsFile) {
  return CORS(ReadAllowedOrigins(ASettingsFile));
}

platform::TMiddleware CORS(std::vector<std::string> AAllowedOrigins) {
  for (auto& origin : AAllowedOrigins) origin = platform::Lower(origin);
  return [allowed = std::move(AAllowedOrigins)](platform::THttpRequest& ARequest,
                                                platform::THttpResponse& AResponse,
                                                const platform::TNext& ANext) {
    const std::string origin = ARequest.Header("Origin");
    // Entries are compared whole, so "*" in the list is no wildcard. The caller's own spelling
    // goes back because browsers compare it exactly.
    if (!origin.empty() &&
        std::find(allowed.begin(), allowed.end(), platform::Lower(origin)) != allowed.end())
      AResponse.SetHeader("Access-Control-Allow-Origin", origin);
    AResponse.SetHeader("Access-Control-Allow-Credentials", "true");
    AResponse.SetHeader("Access-Control-Allow-Headers", kAllowHeaders);
    AResponse.SetHeader("Access-Control-Allow-Methods", kAllowMethods);
    AResponse.SetHeader("Access-Control-Expose-Headers", "");
    if (ARequest.Method == "OPTIONS") {
      AResponse.Status = 204;
      AResponse.Send("");
      return;
    }
    ANext();
  };
}

}  // namespace vorn

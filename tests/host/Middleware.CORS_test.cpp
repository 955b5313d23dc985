/*
 * Runs the cross-origin middleware by hand, with a request, a response and a lambda standing for
 * the rest of the chain, so whether the lambda ran tells if the request was let through. The
 * origin decides one header alone; the others are fixed, and one helper checks them on allowed,
 * refused and preflight answers alike. The token middleware is nested inside it once, to show that
 * a refusal further in keeps the headers. The last test follows the origins from the settings
 * file, which TTempSettings writes and TestSources names, into a middleware that keeps them.
 */
#include "ConfirmationStandIn.h"
#include "Middleware.CORS.h"
#include "Middleware.JWT.h"
#include "TempSettings.h"
#include "TestSources.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

using platform::THttpRequest;
using platform::THttpResponse;

// Compared as one string, so order, case and the spaces after the commas count as much as the
// names.
constexpr const char* kAllowHeaders =
    "Accept, Accept-Language, Content-Language, Content-Type, Authorization, Origin, X-ReCaptcha, "
    "x-system, x-headers, x-public-key, x-hostip, x-exercicio, x-hostusername, x-hostname, "
    "x-srv-route, x-skip-interceptor, x-username, tj-token";

void ExpectFixedHeaders(const THttpResponse& AResponse) {
  EXPECT_EQ(AResponse.Header("Access-Control-Allow-Credentials"), "true");
  EXPECT_EQ(AResponse.Header("Access-Control-Allow-Headers"), kAllowHeaders);
  EXPECT_EQ(AResponse.Header("Access-Control-Allow-Methods"),
            "GET, POST, PUT, DELETE, PATCH, OPTIONS");
  // Header() gives "" for an absent header too, so absence has to be asked for by HasHeader.
  EXPECT_FALSE(AResponse.HasHeader("Access-Control-Expose-Headers"));
}

THttpRequest Request(std::string AMethod, platform::THeaderList AHeaders) {
  THttpRequest request;
  request.Method = std::move(AMethod);
  request.Path = "/api/vorn/empenhos";
  request.Headers = std::move(AHeaders);
  return request;
}

// An origin matches as a whole and without regard to case, and the answer repeats the spelling of
// the request, not that of the list. Another port, or a longer host that merely begins with an
// allowed one, is no match.
TEST(CORSMiddleware, EchoesOnlyAllowedOriginsWhateverTheirCase) {
  auto cors = CORS({"https://App.Example.com", "http://localhost:4200"});
  struct TCase {
    platform::THeaderList Headers;
    std::string AllowOrigin;  // "" when the header must be absent
  };
  const TCase cases[] = {
      {{{"Origin", "https://app.example.com"}}, "https://app.example.com"},
      {{{"origin", "HTTPS://APP.EXAMPLE.COM"}}, "HTTPS://APP.EXAMPLE.COM"},
      {{{"Origin", "http://localhost:4200"}}, "http://localhost:4200"},
      {{{"Origin", "http://localhost:4201"}}, ""},
      {{{"Origin", "https://app.example.com.evil.io"}}, ""},
      {{{"Origin", ""}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    THttpRequest request = Request("GET", c.Headers);
    THttpResponse response;
    // The middleware has to take this header away again, which ExpectFixedHeaders checks below.
    response.SetHeader("Access-Control-Expose-Headers", "X-Total");  // set by an outer layer
    bool nextCalled = false;
    cors(request, response, [&] { nextCalled = true; });
    // Holds for the refused origins too: the middleware leaves out the header and lets the request
    // go on, and the browser does the blocking.
    EXPECT_TRUE(nextCalled);
    EXPECT_EQ(response.Header("Access-Control-Allow-Origin"), c.AllowOrigin);
    // Tells a header that is absent from one set to "", which the line above cannot.
    EXPECT_EQ(response.HasHeader("Access-Control-Allow-Origin"), !c.AllowOrigin.empty());
    ExpectFixedHeaders(response);
  }
  // Without any allowed origin nothing is echoed.
  THttpRequest request = Request("GET", {{"Origin", "http://localhost:4200"}});
  THttpResponse response;
  CORS(std::vector<std::string>{})(request, response, [] {});
  EXPECT_FALSE(response.HasHeader("Access-Control-Allow-Origin"));
  ExpectFixedHeaders(response);
}

TEST(CORSMiddleware, PreflightIsAnsweredWith204AndStops) {
  auto cors = CORS({"http://localhost:4200"});
  THttpRequest request = Request("OPTIONS", {{"Origin", "http://localhost:4200"}});
  THttpResponse response;
  // A 204 carries no body, so the middleware has to clear what is already there.
  response.Body = "left over";
  bool nextCalled = false;
  cors(request, response, [&] { nextCalled = true; });
  EXPECT_FALSE(nextCalled);
  EXPECT_EQ(response.Status, 204);
  EXPECT_TRUE(response.Body.empty());
  EXPECT_EQ(response.Header("Access-Control-Allow-Origin"), "http://localhost:4200");
  ExpectFixedHeaders(response);

  // Only the method spelled exactly "OPTIONS" is a preflight.
  THttpRequest lower = Request("options", {});
  THttpResponse passed;
  bool lowerPassed = false;
  cors(lower, passed, [&] { lowerPassed = true; });
  EXPECT_TRUE(lowerPassed);
}

TEST(CORSMiddleware, TokenRefusalStillCarriesTheHeaders) {
  TConfirmationStandIn auth;
  auto cors = CORS({"http://localhost:4200"});
  auto jwt = JWT(kAuthUrl, {"/api/vorn/ping"}, 7, auth.Confirmation());
  THttpRequest request = Request("GET", {{"Origin", "http://localhost:4200"}});
  THttpResponse response;
  bool passed = false;
  // The nesting is the chain's order: the cross-origin headers are on the response before the
  // token check refuses it. The other way round, the 401 would go out without them and a browser
  // would hide it from the page.
  cors(request, response, [&] { jwt(request, response, [&] { passed = true; }); });
  EXPECT_FALSE(passed);
  EXPECT_EQ(response.Status, 401);
  EXPECT_EQ(response.Header("Access-Control-Allow-Origin"), "http://localhost:4200");
  ExpectFixedHeaders(response);
  // With no token there is nothing to confirm, so the refusal costs no call.
  EXPECT_TRUE(auth.Calls().empty());
}

TEST(CORSMiddleware, AllowedOriginsComeFromTheSettingsOnceAtCreation) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {R"({"origensPermitidas": ["https://a.gov.br", "http://localhost:4200"]})",
       {"https://a.gov.br", "http://localhost:4200"}},
      {R"({"origensPermitidas": []})", {}},
      {R"({"origensPermitidas": "https://a.gov.br"})", {}},
      {R"({"origensPermitidas": null})", {}},
      {R"({})", {}},
  };
  TTempSettings settings;
  // Anything but an array counts as no origins: the plain string is not taken as a list of one,
  // and null or an absent key is no error.
  for (const auto& [text, origins] : cases) {
    settings.Write(text);
    EXPECT_EQ(ReadAllowedOrigins(TestSources().SettingsFile), origins) << text;
  }
  settings.Remove();
  // Reading the origins from a file that is gone gives an empty list here and does not throw.
  EXPECT_TRUE(ReadAllowedOrigins(TestSources().SettingsFile).empty());

  settings.Write(R"({"origensPermitidas": ["https://a.gov.br"]})");
  auto cors = CORSFromSettings(TestSources().SettingsFile);
  // Rewritten after the middleware was made, so the echo of the first origin below shows that the
  // file is not read again for a request.
  settings.Write(R"({"origensPermitidas": ["https://b.gov.br"]})");
  THttpRequest request = Request("GET", {{"Origin", "https://a.gov.br"}});
  THttpResponse response;
  cors(request, response, [] {});
  EXPECT_EQ(response.Header("Access-Control-Allow-Origin"), "https://a.gov.br");
}

}  // namespace
}  // namespace vorn::test

// The token middleware on its own, transport-free: the confirmation stand-in takes the place
// of the authentication service.
#include "CapturedLog.h"
#include "ConfirmationStandIn.h"
#include "Middleware.JWT.h"
#include "TestTokens.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace vorn::test {
namespace {

using platform::THttpRequest;
using platform::THttpResponse;

// What one request did in the middleware.
struct TOutcome {
  THttpResponse Response;
  bool Answered = false;  // returned without calling next: the request went no further
  bool NextCalled = false;
  // Empty when nothing was raised. After an error Answered stays false too, because the throw
  // skips its assignment; a request thus ends as answered, passed on or raised.
  std::string Error;                                   // message of an error the middleware raised
  // A shared copy taken inside next, so the payload can still be examined after the middleware has
  // cleared the request's own pointer.
  std::shared_ptr<const boost::json::object> Session;  // as the rest of the chain saw it

  boost::json::value Json() const { return boost::json::parse(Response.Body); }
};

class JWTMiddlewareTest : public ::testing::Test {
 protected:
  TConfirmationStandIn FAuth;
  platform::TMiddleware FMiddleware = JWT(kAuthUrl, {"/api/vorn/ping"}, 7, FAuth.Confirmation());

  TOutcome Run(std::string AMethod, std::string APath, platform::THeaderList AHeaders = {}) {
    THttpRequest request;
    request.Method = std::move(AMethod);
    request.Path = std::move(APath);
    request.Headers = std::move(AHeaders);
    TOutcome outcome;
    try {
      // The lambda plays the rest of the chain: the payload has to be on the request at this
      // moment, not merely after the middleware returns.
      FMiddleware(request, outcome.Response, [&] {
        outcome.NextCalled = true;
        outcome.Session = request.Session;
      });
      outcome.Answered = !outcome.NextCalled;
    } catch (const std::exception& e) {
      outcome.Error = e.what();
    }
    // Checked on every run, raised errors included: whichever way the middleware ends, it may not
    // leave the payload on the request.
    EXPECT_EQ(request.Session, nullptr) << "the payload outlived the chain";
    return outcome;
  }

  const std::vector<platform::THttpClientRequest>& Calls() const { return FAuth.Calls(); }
};

TEST(JWTPublicPath, MatchesByTheTrailingSlashAndWildcardRules) {
  struct TCase {
    std::string Pattern, Path;
    bool Public;
  };
  // One trailing slash is ignored on either side, two are not; outer spaces are trimmed and letter
  // case counts. A wildcard spans a single segment, which may be empty, as in "/a//b". In
  // "/ab:c/:c" the wildcard text ":c" is first met inside "ab:c" and replaced there, so the last
  // segment stays a literal ":c": "/abz/:c" matches and "/ab:c/1" does not. A dot stands for
  // itself, so "/aXb/c" fails against "/a.b/c".
  const TCase cases[] = {
      {"/api/vorn/ping", "/api/vorn/ping", true},
      {"/api/vorn/ping", "/api/vorn/ping/", true},
      {"/api/vorn/ping", " /api/vorn/ping ", true},
      {"/api/vorn/ping/", "/api/vorn/ping", true},
      {"/api/vorn/ping", "/api/vorn/Ping", false},
      {"/api/vorn/ping", "/api/vorn/ping//", false},
      {"/api/vorn/ping", "/api/vorn/ping/x", false},
      {"/api/vorn/ping", "/api/vorn/pin", false},
      {"/api/vorn/ping", "/api/vorn", false},
      {"/a/:id/b", "/a/42/b", true},
      {"/a/:id/b", "/a//b", true},
      {"/a/:id/b", "/a/4/2/b", false},
      {"/a/:id", "/a/x", true},
      {"/a/:id", "/a/x/", true},
      {"/a/:id", "/a/x/y", false},
      {"/x/:id/:id", "/x/1/2", true},
      {"/ab:c/:c", "/abz/:c", true},  // a segment's text turns into a wildcard where first met
      {"/ab:c/:c", "/ab:c/1", false},
      {"/x/:a/:b", "/x/1/2", true},
      {"/a.b/c", "/aXb/c", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(jwt::IsPublicPath(c.Path, {c.Pattern}), c.Public)
        << "'" << c.Path << "' against '" << c.Pattern << "'";
  // With no patterns nothing is public.
  EXPECT_FALSE(jwt::IsPublicPath("/api/vorn/ping", {}));
}

TEST_F(JWTMiddlewareTest, PublicPathPassesWithoutTokenAndWithoutConfirmation) {
  for (const char* path : {"/api/vorn/ping", "/api/vorn/ping/"}) {
    TOutcome out = Run("GET", path);
    EXPECT_TRUE(out.NextCalled) << path;
    EXPECT_EQ(out.Session, nullptr);
  }
  // A token on a public path is not confirmed, but its payload is still attached.
  TOutcome out =
      Run("GET", "/api/vorn/ping", {{"Authorization", "Bearer " + Token(R"({"sub":"7"})")}});
  EXPECT_TRUE(out.NextCalled);
  // Stops the test here when there is no payload, since the next line dereferences it.
  ASSERT_NE(out.Session, nullptr);
  EXPECT_EQ(out.Session->at("sub"), "7");
  EXPECT_TRUE(Calls().empty());
}

TEST_F(JWTMiddlewareTest, MissingTokenOnOtherPathsAnswers401WithoutConfirmation) {
  // The token is demanded before any route is looked up, so an unknown or even empty path gets 401
  // as well. "/api/vorn/Ping" is not the public path because of its capital letter, and a header
  // of blanks counts as no token.
  const std::pair<std::string, platform::THeaderList> cases[] = {
      {"/api/vorn/log", {}},
      {"/api/vorn/nothing/here", {}},
      {"/api/vorn/Ping", {}},
      {"", {}},
      {"/api/vorn/empenhos", {{"Authorization", "   "}}},
      {"/api/vorn/empenhos", {{"Cookie", "_token="}}},
      {"/api/vorn/empenhos", {{"Cookie", "_token==abc"}}},  // the value ends at the next "="
      {"/api/vorn/empenhos", {{"Cookie", "other=abc"}}},
  };
  for (const auto& [path, headers] : cases) {
    TOutcome out = Run("GET", path, headers);
    EXPECT_TRUE(out.Answered) << path;
    EXPECT_FALSE(out.NextCalled);
    EXPECT_EQ(out.Response.Status, 401);
    EXPECT_TRUE(out.Response.JsonContent);
    EXPECT_EQ(out.Json(), boost::json::parse(R"({"error":"Token not found"})"));
  }
  TOutcome post = Run("POST", "/api/vorn/test/connection");
  EXPECT_EQ(post.Response.Status, 401);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(JWTMiddlewareTest, ConfirmationCallCarriesMethodFlagSystemAndHeaderAsFound) {
  const std::string token = Token(R"({"sub":"1"})");
  // The lower-case "get" is there on purpose: the method is compared exactly, so it gets flag S
  // like POST and DELETE, not the N of "GET".
  for (const char* method : {"GET", "POST", "DELETE", "get"}) {
    TOutcome out =
        Run(method, "/api/vorn/empenhos", {{"authorization", "  BeArEr " + token + " "}});
    EXPECT_TRUE(out.NextCalled) << method;
  }
  const auto& calls = Calls();
  ASSERT_EQ(calls.size(), 4u);
  const char* flags[] = {"N", "S", "S", "S"};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].Method, "GET");
    EXPECT_EQ(calls[i].Url,
              std::string(kAuthUrl) + "authorize?validar-chave=" + flags[i] + "&id-system=7");
    // The incoming header name is found in lower case and sent on as "Authorization"; outer spaces
    // go, the scheme's odd capitals stay. The lists must be equal, so the middleware hands over
    // this one header and the Content-Type seen on the wire is not among what it passes.
    EXPECT_EQ(calls[i].Headers, (platform::THeaderList{{"Authorization", "BeArEr " + token}}));
    EXPECT_TRUE(calls[i].Body.empty());
  }
}

TEST_F(JWTMiddlewareTest, CookieFormsBuildTheAuthorizationText) {
  // {"access_key":"acc.ess.key","refresh_key":"ref.resh.key"}, URL-encoded as browsers do.
  const std::string both =
      "%7B%22access_key%22%3A%22acc.ess.key%22%2C%22refresh_key%22%3A%22ref.resh.key%22%7D";
  struct TCase {
    std::string Method, Path, Cookie, Sent, Flag;
  };
  // A path with the refresh segment selects refresh_key, the others access_key. The cookie's name
  // matches in any letter case. Text that is not JSON serves as the token itself, cut at the next
  // "=", so "abc.def==" gives "abc.def". A number is sent as its text, 5 as "bearer 5", and a null
  // key as empty text: "bearer " is still confirmed and not treated as a missing token.
  const TCase cases[] = {
      {"GET", "/api/vorn/empenhos", "_token=" + both, "bearer acc.ess.key", "N"},
      {"POST", "/api/vorn/empenhos", "_token=" + both, "bearer acc.ess.key", "S"},
      {"GET", "/api/vorn/refresh/x", "_token=" + both, "bearer ref.resh.key", "N"},
      {"GET", "/api/vorn/empenhos", "a=1; _TOKEN=" + both + "; b=2", "bearer acc.ess.key", "N"},
      {"GET", "/api/vorn/empenhos", "_token=plain%20token", "bearer plain token", "N"},
      {"GET", "/api/vorn/empenhos", "_token=abc.def==", "bearer abc.def", "N"},
      {"GET", "/api/vorn/empenhos", "_token=%7B%22access_key%22%3A5%7D", "bearer 5", "N"},
      {"GET", "/api/vorn/empenhos", "_token=%7B%22access_key%22%3Anull%7D", "bearer ", "N"},
  };
  for (const auto& c : cases) {
    // Without this the calls of earlier cases would pile up and calls[0] would belong to the first
    // case.
    FAuth.ClearCalls();
    TOutcome out = Run(c.Method, c.Path, {{"Cookie", c.Cookie}});
    EXPECT_TRUE(out.NextCalled) << c.Cookie << " " << out.Error;
    const auto& calls = Calls();
    ASSERT_EQ(calls.size(), 1u) << c.Cookie;
    EXPECT_EQ(calls[0].Headers, (platform::THeaderList{{"Authorization", c.Sent}}));
    EXPECT_EQ(calls[0].Url,
              std::string(kAuthUrl) + "authorize?validar-chave=" + c.Flag + "&id-system=7");
  }

  // The Authorization header wins over the cookie.
  FAuth.ClearCalls();
  // The cookie is listed first to show that header order does not decide; the header's text is
  // sent as found, with no prefix added.
  Run("GET", "/api/vorn/empenhos", {{"Cookie", "_token=" + both}, {"Authorization", "Bearer h"}});
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].Headers, (platform::THeaderList{{"Authorization", "Bearer h"}}));
}

TEST_F(JWTMiddlewareTest, CookieObjectWithoutTheWantedKey) {
  const std::string accessOnly = "%7B%22access_key%22%3A%22a.b.c%22%7D";
  // The refresh path wants refresh_key and the object holds just access_key. An absent key is
  // refused with 400, unlike a key that is present but null, which counts as empty text.
  TOutcome refused = Run("GET", "/api/vorn/refresh", {{"Cookie", "_token=" + accessOnly}});
  EXPECT_TRUE(refused.Answered);
  EXPECT_EQ(refused.Response.Status, 400);
  EXPECT_EQ(refused.Json(), boost::json::parse(R"({"error":"Invalid Token"})"));
  EXPECT_TRUE(Calls().empty());

  // On a public path the missing key only leaves an empty token.
  TOutcome open = Run("GET", "/api/vorn/ping", {{"Cookie", "_token=%7B%7D"}});
  EXPECT_TRUE(open.NextCalled);
  EXPECT_EQ(open.Session, nullptr);
}

TEST_F(JWTMiddlewareTest, CookieWithABrokenEscapeCarriesNoToken) {
  // A "%" must be followed by two hex digits. In the third cookie "%2%" breaks this, and in the
  // last one the "%" before the quote does, although that text would be valid JSON if taken
  // undecoded: decoding comes before parsing.
  const char* cookies[] = {
      "_token=%7B%22access_key%22%3A%22a.b.c%22%7D%",  // "%" at the end
      "_token=a.b%zzc",
      "_token=%7B%22access_key%22%3A%22a.b.c%2%22%7D",
      "_token={\"access_key\":\"100%\"}",
  };
  for (const char* cookie : cookies) {
    TOutcome refused = Run("GET", "/api/vorn/empenhos", {{"Cookie", cookie}});
    EXPECT_TRUE(refused.Answered) << cookie << " " << refused.Error;
    // Treated like an absent cookie, hence 401 and not the 400 of a token that was read and found
    // invalid.
    EXPECT_EQ(refused.Response.Status, 401) << cookie;
    EXPECT_EQ(refused.Json(), boost::json::parse(R"({"error":"Token not found"})"));

    TOutcome open = Run("GET", "/api/vorn/ping", {{"Cookie", cookie}});
    EXPECT_TRUE(open.NextCalled) << cookie;
    EXPECT_EQ(open.Session, nullptr);
  }
  EXPECT_TRUE(Calls().empty());
}

TEST_F(JWTMiddlewareTest, JsonThatIsNotAnObjectIsAnError) {
  // These texts all parse as JSON but are no objects, which raises an error; text that does not
  // parse at all is no error. The two public paths raise as well, because cookie and payload are
  // read there too.
  const std::pair<std::string, platform::THeaderList> cases[] = {
      {"/api/vorn/empenhos", {{"Cookie", "_token=123"}}},
      {"/api/vorn/ping", {{"Cookie", "_token=%5B1%2C2%5D"}}},
      {"/api/vorn/empenhos", {{"Cookie", "_token=%22text%22"}}},
      {"/api/vorn/empenhos", {{"Authorization", "bearer " + Token("[1,2]")}}},
      {"/api/vorn/ping", {{"Authorization", "bearer " + Token("42")}}},
  };
  for (const auto& [path, headers] : cases) {
    TOutcome out = Run("GET", path, headers);
    EXPECT_FALSE(out.Error.empty()) << path << " " << headers[0].second;
    EXPECT_FALSE(out.NextCalled);
    // The error leaves the middleware as an exception, so it neither answers nor calls next;
    // turning it into a response is left to its caller.
    EXPECT_FALSE(out.Answered);
  }
}

TEST_F(JWTMiddlewareTest, ServiceAnswersOtherThan204) {
  const platform::THeaderList token = {{"Authorization", "Bearer " + Token("{}")}};

  // The service's 401 is not handed on as such: the caller sees 500 with the status line as error
  // text.
  FAuth.Refuse();
  TOutcome refused = Run("GET", "/api/vorn/empenhos", token);
  EXPECT_TRUE(refused.Answered);
  EXPECT_FALSE(refused.NextCalled);
  EXPECT_EQ(refused.Response.Status, 500);
  EXPECT_EQ(refused.Json(), boost::json::parse(R"({"error":"HTTP/1.1 401 Unauthorized"})"));

  FAuth.AnswerOk(R"({"aviso":"troque a senha"})", "application/vnd.auth+json");
  TOutcome passed = Run("GET", "/api/vorn/empenhos", token);
  EXPECT_TRUE(passed.Answered);
  EXPECT_FALSE(passed.NextCalled);
  EXPECT_EQ(passed.Response.Status, 200);
  EXPECT_EQ(passed.Response.Body, R"({"aviso":"troque a senha"})");
  EXPECT_EQ(passed.Response.ContentType, "application/vnd.auth+json");
  // The service's body goes out as received under its own content type, so the JSON flag the
  // middleware sets on its own errors stays off.
  EXPECT_FALSE(passed.Response.JsonContent);

  // The client's message names the service's host and port: the log gets it, the caller not.
  FAuth.Down();
  // Captures from here on, so it must precede the request whose failure is logged.
  TCapturedLog log;
  TOutcome down = Run("GET", "/api/vorn/empenhos", token);
  EXPECT_TRUE(down.Answered);
  EXPECT_EQ(down.Response.Status, 500);
  EXPECT_EQ(down.Json(), boost::json::parse(R"({"error":"Authentication service unavailable"})"));
  EXPECT_EQ(down.Response.Body.find("auth.test"), std::string::npos);
  EXPECT_NE(log.Text().find("Failed to connect to auth.test port 80"), std::string::npos)
      << log.Text();
}

TEST_F(JWTMiddlewareTest, TokensWithControlCharactersAreRefusedWithoutConfirmation) {
  // {"access_key":"a.b.c\r\nX-Injected: 1"}, URL-encoded.
  const std::string injectingKey = "%7B%22access_key%22%3A%22a.b.c%5Cr%5CnX-Injected%3A%201%22%7D";
  // In injectingKey the line break is a JSON escape, "%5Cr%5Cn", and becomes real control
  // characters only once the object is parsed; a check on the decoded cookie alone would miss it.
  // NUL, tab, DEL and a bare CR or LF are refused too. The literal with \x01 is split because the
  // hex escape would otherwise swallow the following "c".
  const platform::THeaderList cases[] = {
      {{"Cookie", "_token=" + injectingKey}},
      {{"Cookie", "_token=a.b.c%0D%0AX-Injected:%201"}},
      {{"Cookie", "_token=a.b.c%0A%0AGET%20/x%20HTTP/1.1"}},
      {{"Cookie", "_token=a.b%00c"}},
      {{"Cookie", "_token=%7B%22access_key%22%3A%22a%5Cu0000b%22%7D"}},
      {{"Cookie", "_token=a%09b%7Fc"}},
      {{"Authorization",
        "Bearer a.b\x01"
        "c"}},
      {{"Authorization", "Bearer a.b\rX-Injected: 1"}},
  };
  for (const auto& headers : cases) {
    TOutcome out = Run("GET", "/api/vorn/empenhos", headers);
    EXPECT_TRUE(out.Answered) << headers[0].second << " " << out.Error;
    EXPECT_FALSE(out.NextCalled);
    EXPECT_EQ(out.Response.Status, 400) << headers[0].second;
    EXPECT_EQ(out.Json(), boost::json::parse(R"({"error":"Invalid Token"})"));
  }
  // Refusal has to come before the call, as the token would become part of the outgoing request's
  // header.
  EXPECT_TRUE(Calls().empty());

  // A public path confirms nothing, so such a token passes there as any other does.
  EXPECT_TRUE(Run("GET", "/api/vorn/ping", cases[0]).NextCalled);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(JWTMiddlewareTest, PayloadIsDecodedFromTheMiddlePart) {
  // "?>?>" and "~~~" encode to text holding "-" and "_" in the URL alphabet.
  const std::string payload = R"({"sub":"12345678900","n":"?>?>~~~","ok":true})";
  // Guards the test data: without both characters the decoding of the URL alphabet would go
  // untested.
  ASSERT_NE(Base64Url(payload, false).find('-'), std::string::npos);
  ASSERT_NE(Base64Url(payload, false).find('_'), std::string::npos);
  // Padding with "=" is optional, so both forms must give the same payload.
  for (bool padded : {false, true}) {
    TOutcome out =
        Run("GET", "/api/vorn/empenhos", {{"Authorization", "Bearer " + Token(payload, padded)}});
    ASSERT_TRUE(out.NextCalled);
    ASSERT_NE(out.Session, nullptr);
    EXPECT_EQ(boost::json::value(*out.Session), boost::json::parse(payload));
  }

  // Confirmed, but no payload: two parts, four parts, a middle part that is not JSON.
  for (const std::string& token :
       std::vector<std::string>{"Bearer abc." + Base64Url(payload, false), "Bearer a.b.c.d",
                                "Bearer x." + Base64Url("not json", false) + ".y"}) {
    FAuth.ClearCalls();
    TOutcome out = Run("GET", "/api/vorn/empenhos", {{"Authorization", token}});
    EXPECT_TRUE(out.NextCalled) << token;
    // A payload needs exactly three parts: "abc." plus a good payload has two and yields none.
    // Letting the request on depends on the service's confirmation, not on a readable payload.
    // Text that is not JSON is tolerated here, whereas JSON other than an object raises.
    EXPECT_EQ(out.Session, nullptr) << token;
    EXPECT_EQ(Calls().size(), 1u);
  }
}

TEST_F(JWTMiddlewareTest, PayloadIsReleasedWhenTheChainRaises) {
  // Built by hand instead of through Run, which would catch the exception and keep a shared copy
  // of the payload alive.
  THttpRequest request;
  request.Method = "GET";
  request.Path = "/api/vorn/empenhos";
  request.Headers = {{"Authorization", "Bearer " + Token(R"({"sub":"1"})")}};
  THttpResponse response;
  // A weak pointer observes the payload without owning it, so expired() below shows that the last
  // owner let go, not just that the request's pointer was cleared.
  std::weak_ptr<const boost::json::object> seen;
  EXPECT_THROW(FMiddleware(request, response,
                           [&] {
                             seen = request.Session;
                             throw std::runtime_error("handler failed");
                           }),
               std::runtime_error);
  EXPECT_EQ(request.Session, nullptr);
  EXPECT_TRUE(seen.expired());
}

}  // namespace
}  // namespace vorn::test

/*
 * Checks how a service context is built from an HTTP request, and what it answers about the
 * caller. The "_token" cookie is decoded first, and its "access_key" stands in when the
 * Authorization header is blank or absent. The logged user comes from the session payload, or for
 * one type of payload from a request header. Parameters, headers and payload are copied into the
 * context, but the request itself is only referred to, so it must outlive the context.
 */
#include "Request.Context.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <stdexcept>

namespace vorn::test {
namespace {

using platform::THttpRequest;

// Takes a list and not a map, so a test can send the same header twice, in a chosen order.
THttpRequest WithHeaders(platform::THeaderList AHeaders) {
  THttpRequest r;
  r.Method = "GET";
  r.Path = "/api/vorn/empenhos";
  r.Headers = std::move(AHeaders);
  return r;
}

// The value ends at the next "=", so "abc.def==" gives "abc.def", while "_token==abc" is left with
// nothing and counts as no cookie. The cookie's name is matched in any letter case and may stand
// between others. "+" stays a plus sign; only %-escapes are decoded.
TEST(TokenCookie, DecodedUpToAFurtherEqualsSignAndRefusedWithABrokenEscape) {
  struct TCase {
    const char* Cookie;  // nullptr: no Cookie header
    bool Readable;
    const char* Text;
  } cases[] = {
      {nullptr, false, ""},
      {"other=abc", false, ""},
      {"_token=", false, ""},
      {"_token==abc", false, ""},
      {"_token=%", false, ""},
      {"_token=a%zzb", false, ""},
      {"_token=a%2", false, ""},
      {"_token=plain%20token", true, "plain token"},
      {"_token=abc.def==", true, "abc.def"},
      {"_token=a+b", true, "a+b"},
      {"a=1; _TOKEN=%7B%22access_key%22%3A%22k%22%7D; b=2", true, R"({"access_key":"k"})"},
  };
  for (const auto& c : cases) {
    THttpRequest request = WithHeaders({});
    // A null Cookie sends no header at all, which must read the same as a header without "_token".
    if (c.Cookie) request.Headers = {{"Cookie", c.Cookie}};
    auto cookie = ReadTokenCookie(request);
    ASSERT_EQ(cookie.has_value(), c.Readable) << (c.Cookie ? c.Cookie : "none");
    if (cookie) {
      EXPECT_EQ(cookie->Text, c.Text);
    }
  }
}

// A null key gives an empty text and a missing key gives nullopt, so callers can tell them apart.
// Numbers and objects are given as their JSON text.
TEST(TokenCookie, KeysOfAJsonObjectAsText) {
  THttpRequest request = WithHeaders(
      {{"Cookie", R"(_token={"access_key":"a.b.c","refresh_key":null,"n":5,"o":{"x":1}})"}});
  auto cookie = ReadTokenCookie(request);
  ASSERT_TRUE(cookie && cookie->Object);
  EXPECT_EQ(cookie->Key("access_key"), "a.b.c");
  EXPECT_EQ(cookie->Key("refresh_key"), "");
  EXPECT_EQ(cookie->Key("n"), "5");
  EXPECT_EQ(cookie->Key("o"), R"({"x":1})");
  EXPECT_EQ(cookie->Key("missing"), std::nullopt);

  request.Headers = {{"Cookie", "_token=not-json"}};
  cookie = ReadTokenCookie(request);
  // Text that is not JSON is still a readable cookie; it only has no object, so its keys are
  // missing. This is why such a cookie leads to an empty bearer below and not to an error.
  ASSERT_TRUE(cookie);
  EXPECT_FALSE(cookie->Object);
  EXPECT_EQ(cookie->Key("access_key"), std::nullopt);
}

// The header is used unless it is blank, then the cookie's access_key. "bearer " is put in front
// only when the token does not already begin with that word in some letter case, so "BeArEr abc"
// stays as sent. Without a token the result is "bearer " with its trailing space, not an empty
// text.
TEST(ServiceContext, AuthorizationFromHeaderOrCookieAlwaysCarriesBearer) {
  struct TCase {
    const char* Name;
    platform::THeaderList Headers;
    const char* Authorization;
  } cases[] = {
      {"nothing", {}, "bearer "},
      {"bearer kept as sent", {{"Authorization", "BeArEr abc"}}, "BeArEr abc"},
      {"bare token", {{"authorization", "abc.def.ghi"}}, "bearer abc.def.ghi"},
      {"cookie object",
       {{"Cookie", "a=1; _token=%7B%22access_key%22%3A%22Bearer%20xyz%22%7D"}},
       "Bearer xyz"},
      {"cookie object without key", {{"Cookie", "_token={\"refresh\":\"r\"}"}}, "bearer "},
      {"cookie with null key", {{"Cookie", "_token={\"access_key\":null}"}}, "bearer "},
      {"cookie not json", {{"Cookie", "_token=eyJhbGciOi.x.y"}}, "bearer "},
      {"cookie up to a further =",
       {{"Cookie", "_token=%7B%22access_key%22%3A%22k%22%7D=tail"}},
       "bearer k"},
      // A broken %-escape makes the cookie unreadable: no token, as for a missing cookie.
      {"cookie with a broken escape", {{"Cookie", "_token={\"access_key\":\"100%\"}"}}, "bearer "},
      {"cookie with an escape cut short",
       {{"Cookie", "_token=%7B%22access_key%22%3A%22k%22%7D%2"}},
       "bearer "},
      {"blank header without cookie", {{"Authorization", "  "}}, "bearer "},
      {"blank header falls back to cookie",
       {{"Authorization", "  "}, {"Cookie", "_token={\"access_key\":\"k\"}"}},
       "bearer k"},
      {"header wins over cookie",
       {{"Authorization", "Bearer h"}, {"Cookie", "_token={\"access_key\":\"k\"}"}},
       "Bearer h"},
  };
  for (auto& c : cases) {
    THttpRequest request = WithHeaders(c.Headers);
    EXPECT_EQ(TServiceBaseContext::New(request)->Authorization(), c.Authorization) << c.Name;
  }
}

// Valid JSON of another kind is treated more strictly than text that is no JSON: building the
// context throws. The last two cookies decode to the string "texto" and to an empty array.
TEST(ServiceContext, CookieHoldingJsonOtherThanAnObjectIsAnError) {
  for (const char* cookie : {"_token=[1]", "_token=123", "_token=%22texto%22", "_token=%5B%5D"}) {
    THttpRequest request = WithHeaders({{"Cookie", cookie}});
    EXPECT_THROW(TServiceBaseContext::New(request), std::runtime_error) << cookie;
  }
}

// Repeated names are settled in opposite ways: the last query parameter wins, so exercicio is 2024
// and not 2023, but the first header wins, so X-A is 1 and not 3. Names differing in case stay
// separate in both.
TEST(ServiceContext, CopiesQueryParametersHeadersAndPayload) {
  THttpRequest request = WithHeaders({{"X-A", "1"}, {"x-a", "2"}, {"X-A", "3"}});
  request.QueryParams = {{"exercicio", "2023"}, {"Exercicio", "x"}, {"exercicio", "2024"}};
  auto payload = std::make_shared<boost::json::object>(
      boost::json::parse(R"({"user":"u1","type":1})").as_object());
  request.Session = payload;
  auto context = TServiceBaseContext::New(request);
  request.Session.reset();
  payload.reset();  // the context keeps its own copy

  EXPECT_EQ(context->QueryParams().at("exercicio"), "2024");
  EXPECT_EQ(context->QueryParams().at("Exercicio"), "x");
  EXPECT_EQ(context->Headers().at("X-A"), "1");
  EXPECT_EQ(context->Headers().at("x-a"), "2");
  ASSERT_NE(context->Payload(), nullptr);
  EXPECT_EQ(context->Payload()->at("user"), "u1");
  // Compares addresses: the context hands back the caller's own request, not a copy.
  EXPECT_EQ(&context->WebRequest(), &request);
}

// The x-username header counts only when the payload's type is the number 2, written as 2 or 2.0,
// and the header's name is in lower case. Otherwise the payload's user is taken, a number as its
// text. Without a payload the answer is "undefined", whatever the header says.
TEST(ServiceContext, LoggedUserRules) {
  struct TCase {
    const char* Name;
    const char* Payload;  // nullptr: no token payload
    platform::THeaderList Headers;
    const char* User;
  } cases[] = {
      {"no payload", nullptr, {{"x-username", "u2"}}, "undefined"},
      {"type 2 with x-username", R"({"type":2,"user":"u1"})", {{"x-username", "u2"}}, "u2"},
      {"type 2, header spelled with capitals",
       R"({"type":2,"user":"u1"})",
       {{"X-Username", "u2"}},
       "u1"},
      {"type 1 ignores the header", R"({"type":1,"user":"u1"})", {{"x-username", "u2"}}, "u1"},
      {"type absent", R"({"user":"u1"})", {{"x-username", "u2"}}, "u1"},
      {"type null", R"({"type":null,"user":"u1"})", {{"x-username", "u2"}}, "u1"},
      {"type 2.0", R"({"type":2.0,"user":"u1"})", {{"x-username", "u2"}}, "u2"},
      // Numbers beyond the integer range are no type at all (and no undefined conversion).
      {"type 1e300", R"({"type":1e300,"user":"u1"})", {{"x-username", "u2"}}, "u1"},
      {"type -1e19", R"({"type":-1e19,"user":"u1"})", {{"x-username", "u2"}}, "u1"},
      {"numeric user", R"({"user":42})", {}, "42"},
  };
  for (auto& c : cases) {
    THttpRequest request = WithHeaders(c.Headers);
    if (c.Payload)
      request.Session =
          std::make_shared<boost::json::object>(boost::json::parse(c.Payload).as_object());
    EXPECT_EQ(TServiceBaseContext::New(request)->LoggedUser(), c.User) << c.Name;
  }
}

// A payload without a user is an error, unlike a missing payload, which gives "undefined".
TEST(ServiceContext, LoggedUserSetExplicitlyOrMissing) {
  THttpRequest request = WithHeaders({});
  request.Session =
      std::make_shared<boost::json::object>(boost::json::parse(R"({"type":1})").as_object());
  auto context = TServiceBaseContext::New(request);
  try {
    context->LoggedUser();
    // Reached only if the call above did not throw.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Value 'user' not found");
  }
  EXPECT_EQ(context->LoggedUser("  ")->LoggedUser("operador")->LoggedUser(), "operador");
  // A blank name removes "operador", set just before, so the lookup goes back to the payload,
  // which has no user, and throws again.
  EXPECT_THROW(context->LoggedUser("   ")->LoggedUser(), std::runtime_error);
}

}  // namespace
}  // namespace vorn::test

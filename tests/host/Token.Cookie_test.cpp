/*
 * Checks how ReadTokenCookie turns a request's Cookie header into an optional token. A missing,
 * empty or badly escaped "_token" gives no value; otherwise the decoded text is returned, together
 * with a parsed object when that text is a JSON object. Key then reads the object's members as
 * text. JSON of another kind is raised as an error instead of being reported as no value.
 */
#include "Token.Cookie.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn::test {
namespace {

using platform::THttpRequest;

THttpRequest WithHeaders(platform::THeaderList AHeaders) {
  THttpRequest r;
  r.Method = "GET";
  r.Path = "/api/vorn/empenhos";
  r.Headers = std::move(AHeaders);
  return r;
}

TEST(TokenCookie, DecodedUpToAFurtherEqualsSignAndRefusedWithABrokenEscape) {
  // A "+" is kept, not read as a space, and the value ends at the next "=", so "_token==abc" is
  // empty.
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
    if (c.Cookie) request.Headers = {{"Cookie", c.Cookie}};
    auto cookie = ReadTokenCookie(request);
    // Has to hold before the text is compared, since an unreadable cookie has no text.
    ASSERT_EQ(cookie.has_value(), c.Readable) << (c.Cookie ? c.Cookie : "none");
    if (cookie) {
      EXPECT_EQ(cookie->Text, c.Text);
    }
  }
}

TEST(TokenCookie, KeysOfAJsonObjectAsText) {
  THttpRequest request = WithHeaders(
      {{"Cookie", R"(_token={"access_key":"a.b.c","refresh_key":null,"n":5,"o":{"x":1}})"}});
  auto cookie = ReadTokenCookie(request);
  ASSERT_TRUE(cookie && cookie->Object);
  // A string comes without its quotes, null as empty text, and a number or nested object in its
  // JSON form; an absent key gives nullopt, which keeps it apart from null.
  EXPECT_EQ(cookie->Key("access_key"), "a.b.c");
  EXPECT_EQ(cookie->Key("refresh_key"), "");
  EXPECT_EQ(cookie->Key("n"), "5");
  EXPECT_EQ(cookie->Key("o"), R"({"x":1})");
  EXPECT_EQ(cookie->Key("missing"), std::nullopt);

  request.Headers = {{"Cookie", "_token=not-json"}};
  cookie = ReadTokenCookie(request);
  ASSERT_TRUE(cookie);
  // Text that is no JSON is still a readable cookie, merely one without an object, so every key is
  // absent.
  EXPECT_FALSE(cookie->Object);
  EXPECT_EQ(cookie->Key("access_key"), std::nullopt);
}

TEST(TokenCookie, JsonOtherThanAnObjectIsAnError) {
  for (const char* cookie : {"_token=[1]", "_token=123", "_token=%22texto%22", "_token=%5B%5D"}) {
    THttpRequest request = WithHeaders({{"Cookie", cookie}});
    EXPECT_THROW(ReadTokenCookie(request), std::runtime_error) << cookie;
  }
}

}  // namespace
}  // namespace vorn::test

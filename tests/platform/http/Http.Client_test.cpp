#include "AuthStandIn.h"
#include "Http.Client.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace vorn::test {
namespace {

using namespace vorn::platform;

TStandInAnswer Plain(int AStatus, std::string ABody, std::string AReason = "") {
  TStandInAnswer answer;
  answer.Status = AStatus;
  answer.Reason = std::move(AReason);
  answer.ContentType = "text/plain; charset=utf-8";
  answer.Body = std::move(ABody);
  return answer;
}

class HttpClientTest : public ::testing::Test {
 protected:
  TAuthStandIn FServer;
  std::string Url(const std::string& APath) const {
    return "http://127.0.0.1:" + std::to_string(FServer.Port()) + APath;
  }
};

TEST_F(HttpClientTest, GetReturnsStatusBodyAndContentTypeAndSendsJsonContentTypeByDefault) {
  FServer.Route("/hello", [](const TStandInRequest&) { return Plain(200, "hi there"); });
  THttpClientResponse answer = THttpClient::Get(Url("/hello"), {{"X-Trace", "abc"}});
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, "hi there");
  EXPECT_EQ(answer.ContentType, "text/plain; charset=utf-8");
  EXPECT_EQ(answer.StatusLine, "HTTP/1.1 200 OK");

  auto seen = FServer.Requests("/hello");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Method, "GET");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].Header("X-Trace"), "abc");
  // An Expect header would ask the server for an interim answer before the body is sent.
  EXPECT_FALSE(seen[0].HasHeader("Expect"));
  EXPECT_TRUE(seen[0].Body.empty());
}

TEST_F(HttpClientTest, PostSendsBodyAndKeepsAGivenContentType) {
  FServer.Route("/echo", [](const TStandInRequest& r) { return Plain(201, r.Body); });
  auto answer = THttpClient::Post(Url("/echo"), R"({"a":1})");
  EXPECT_EQ(answer.Status, 201);
  EXPECT_EQ(answer.Body, R"({"a":1})");

  THttpClientRequest put;
  put.Method = "PUT";
  put.Url = Url("/echo");
  put.Body = "x=1";
  // Written in lower case on purpose: the client must see that a content type is given whatever
  // the case of its name, and leave out its JSON default.
  put.Headers = {{"content-type", "application/x-www-form-urlencoded"}};
  EXPECT_EQ(THttpClient::Send(put).Body, "x=1");

  auto seen = FServer.Requests("/echo");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Method, "POST");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(seen[1].Method, "PUT");
  EXPECT_EQ(seen[1].Header("Content-Type"), "application/x-www-form-urlencoded");
}

// The exception text is the whole status line, with the server's own phrase kept even where it
// differs from the standard one, and Status carries the number.
TEST_F(HttpClientTest, StatusOutside2xxFailsWithTheStatusLineAsSent) {
  struct TCase {
    int Status;
    std::string Reason;
    std::string Line;
  };
  const TCase cases[] = {
      {401, "", "HTTP/1.1 401 Unauthorized"},
      {403, "Chave Recusada", "HTTP/1.1 403 Chave Recusada"},
      {500, "Internal Server Error", "HTTP/1.1 500 Internal Server Error"},
      {404, "Not Here", "HTTP/1.1 404 Not Here"},
      {302, "Found", "HTTP/1.1 302 Found"},  // a redirect without Location is not followed
  };
  for (const auto& c : cases) {
    // The handler refers to the loop's current case, which holds because the call below is
    // answered before the loop moves on.
    FServer.Route("/status", [&](const TStandInRequest&) {
      return Plain(c.Status, "body of " + std::to_string(c.Status), c.Reason);
    });
    try {
      THttpClient::Get(Url("/status"));
      // Reached only when Get returns. ADD_FAILURE does not throw, so the remaining cases still
      // run.
      ADD_FAILURE() << "status " << c.Status << " did not fail";
    } catch (const EHttpClientError& e) {
      EXPECT_EQ(std::string(e.what()), c.Line);
      EXPECT_EQ(e.Status, c.Status);
    }
  }
}

TEST_F(HttpClientTest, SuccessStatusesOtherThan200AreAnswers) {
  // 299 is the upper end of the success range.
  for (int status : {202, 204, 299}) {
    FServer.Route("/ok", [&](const TStandInRequest&) { return Plain(status, ""); });
    EXPECT_EQ(THttpClient::Get(Url("/ok")).Status, status);
  }
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndTheFinalAnswerDecides) {
  // Builds a handler with its own copy of the target, since the handler is used long after this
  // call has returned.
  auto redirectTo = [](std::string ATarget) {
    return [ATarget](const TStandInRequest&) {
      TStandInAnswer a = Plain(302, "moved");
      a.Headers = {{"Location", ATarget}};
      return a;
    };
  };
  FServer.Route("/old", redirectTo("/new"));
  FServer.Route("/new", [](const TStandInRequest&) { return Plain(200, "new place"); });
  FServer.Route("/gone", redirectTo("/missing"));

  auto answer = THttpClient::Get(Url("/old"));
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, "new place");
  EXPECT_EQ(answer.StatusLine, "HTTP/1.1 200 OK");

  try {
    THttpClient::Get(Url("/gone"));
    ADD_FAILURE() << "a redirect to a missing page did not fail";
  } catch (const EHttpClientError& e) {
    EXPECT_EQ(std::string(e.what()), "HTTP/1.1 404 Not Found");
  }
}

TEST_F(HttpClientTest, NoAnswerFailsWithStatusZero) {
  FServer.Route("/slow", [](const TStandInRequest&) {
    TStandInAnswer a = Plain(200, "late");
    // The answer is held back ten times as long as the 200 ms the client waits, so it cannot
    // arrive in time.
    a.DelayMs = 2000;
    return a;
  });
  THttpClientRequest slow;
  slow.Url = Url("/slow");
  slow.TimeoutMs = 200;
  try {
    THttpClient::Send(slow);
    ADD_FAILURE() << "time-out not reported";
  } catch (const EHttpClientError& e) {
    EXPECT_EQ(e.Status, 0);
    // The first letter is left out so that both "Timed out" and "timed out" match.
    EXPECT_NE(std::string(e.what()).find("imed out"), std::string::npos) << e.what();
  }

  FServer.Down();
  try {
    THttpClient::Get(Url("/slow"));
    ADD_FAILURE() << "refused connection not reported";
  } catch (const EHttpClientError& e) {
    EXPECT_EQ(e.Status, 0);
    EXPECT_FALSE(std::string(e.what()).empty());
  }
  // The same thread calls again after both failures, so neither may leave behind a connection that
  // spoils later calls.
  FServer.Up();
  FServer.Route("/slow", [](const TStandInRequest&) { return Plain(200, "back"); });
  EXPECT_EQ(THttpClient::Get(Url("/slow")).Body, "back");
}

// A body is kept up to the bound; a longer one fails the call as no answer does, whatever its
// status and however it is framed, and is not read to its end: the server gets to send no more
// than the socket buffers take beyond the bound.
TEST_F(HttpClientTest, AnswerBodiesBeyondTheBoundFailAsNoAnswerAndAreNotReadToTheEnd) {
  // 256 MiB is four times what the buffers are granted below, so a client that read to the end
  // would be plainly visible in the count of bytes sent.
  constexpr std::uint64_t kHuge = 256u << 20;
  constexpr std::uint64_t kBuffered = 64u << 20;  // loopback socket buffers, generously
  // The bound is 262144 bytes: exactly that many are kept and one more is refused. Each size is
  // sent with and without chunks, because a chunked answer announces no length and its excess
  // shows only while it is being read.
  const struct {
    int Status;
    std::uint64_t Bytes;
    bool Chunked;
    bool Kept;
  } cases[] = {
      {200, kMaxAnswerBodyBytes, false, true},
      {200, kMaxAnswerBodyBytes, true, true},
      {200, kMaxAnswerBodyBytes + 1, false, false},
      {200, kMaxAnswerBodyBytes + 1, true, false},
      {401, kHuge, false, false},
      {401, kHuge, true, false},
      {200, kHuge, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Status) + ", " + std::to_string(c.Bytes) + " bytes" +
                 (c.Chunked ? ", chunked" : ""));
    FServer.RouteStreamed("/big", c.Status, c.Bytes, c.Chunked);
    // What the answer before still writes into its closed connection is not this case's.
    ASSERT_TRUE(FServer.StreamsFinished(std::chrono::seconds(60)));
    // The counter runs on across the cases, so only the difference belongs to this one.
    const std::uint64_t sentBefore = FServer.StreamedBytesSent();
    try {
      const auto answer = THttpClient::Get(Url("/big"));
      EXPECT_TRUE(c.Kept);
      EXPECT_EQ(answer.Body.size(), c.Bytes);
    } catch (const EHttpClientError& e) {
      EXPECT_FALSE(c.Kept) << e.what();
      EXPECT_EQ(e.Status, 0);
      // Status 0 alone would look like a time-out; this flag tells the two apart.
      EXPECT_FALSE(e.TimedOut);
      EXPECT_EQ(std::string(e.what()), "The answer from 127.0.0.1 port " +
                                           std::to_string(FServer.Port()) +
                                           " has a body longer than 262144 bytes");
    }
    // For the huge bodies the limit is 64 MiB. For the small ones the check only says that no more
    // than the body was sent: 262145 bytes must stay below 262146.
    EXPECT_LT(FServer.StreamedBytesSent() - sentBefore,
              c.Bytes > kBuffered ? kBuffered : c.Bytes + 1);
  }
  // The connection a refused answer cost is replaced.
  FServer.Route("/small", [](const TStandInRequest&) { return Plain(200, "small"); });
  EXPECT_EQ(THttpClient::Get(Url("/small")).Body, "small");
}

TEST_F(HttpClientTest, CallsFromOneThreadReuseOneConnection) {
  FServer.Route("/n", [](const TStandInRequest&) { return Plain(200, "n"); });
  auto fiveCalls = [&] {
    for (int i = 0; i < 5; ++i) THttpClient::Get(Url("/n"));
  };
  // Connections belong to the calling thread. The first five calls share one, and this test's own
  // thread has to open another for its calls.
  std::thread first(fiveCalls);
  first.join();
  EXPECT_EQ(FServer.Requests("/n").size(), 5u);
  EXPECT_EQ(FServer.ConnectionsAccepted(), 1);

  // A failed status does not cost the connection either.
  FServer.Route("/bad", [](const TStandInRequest&) { return Plain(401, "no"); });
  fiveCalls();
  EXPECT_THROW(THttpClient::Get(Url("/bad")), EHttpClientError);
  fiveCalls();
  EXPECT_EQ(FServer.ConnectionsAccepted(), 2);  // one for the first thread, one for this one
  // 5 calls from the first thread, then 5, 1 refused with 401, and 5 more.
  EXPECT_EQ(FServer.Requests().size(), 16u);
}

TEST_F(HttpClientTest, HeadersWithLineBreaksOrNulFailBeforeAnythingIsSent) {
  FServer.Route("/h", [](const TStandInRequest&) { return Plain(200, "h"); });
  THttpClient::Get(Url("/h"));  // leaves a kept-alive connection a smuggled request could ride

  // Covers CR LF, LF alone, CR alone and NUL, in values and in names. The row with X-Ok has a good
  // header first, so checking only the first one would not do. The explicit lengths 10 and 6 keep
  // the NUL inside the string, where a plain literal would end.
  const THeaderList refused[] = {
      {{"Authorization", "bearer a.b.c\r\nX-Injected: 1"}},
      {{"Authorization", "bearer a\nGET /h HTTP/1.1"}},
      {{"Authorization", "bearer a\rb"}},
      {{"Authorization", std::string("bearer a\0b", 10)}},
      {{"X-Ok", "fine"}, {"X-Injected: 1\r\nX-Name", "v"}},
      {{std::string("X-Nul\0", 6), "v"}},
  };
  for (const auto& headers : refused) {
    EXPECT_THROW(THttpClient::Get(Url("/h"), headers), EHttpClientError)
        << headers.back().first << ": " << headers.back().second;
  }
  EXPECT_EQ(FServer.Requests().size(), 1u);

  // A tab and other bytes stay allowed; the connection is still the first one.
  THttpClient::Get(Url("/h"), {{"Authorization", "bearer a\tb"}});
  const auto seen = FServer.Requests("/h");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].Header("Authorization"), "bearer a\tb");
  EXPECT_FALSE(seen[1].HasHeader("X-Injected"));
  EXPECT_EQ(FServer.ConnectionsAccepted(), 1);
}

// The notifier's login call, as the stand-in takes it.
TEST(AuthStandInLogin, HandsOutTheAccessTokenOnlyForTheKeyAndSystem) {
  TAuthStandIn auth;
  auth.SetLogin("3f1a-key", "tok.en.value");
  // AuthUrl ends with a slash, so the name is appended directly; the request is kept under
  // /api/auth/login.
  auto answer = THttpClient::Get(auth.AuthUrl() + "login",
                                 {{"Authorization", "3f1a-key"}, {"x-system", "ZUZ"}});
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, R"({"access":"tok.en.value"})");
  // One row has a wrong key with the right system, the other the right key with no system: each
  // must fail by itself.
  for (const THeaderList& wrong : {THeaderList{{"Authorization", "other"}, {"x-system", "ZUZ"}},
                                   THeaderList{{"Authorization", "3f1a-key"}}}) {
    try {
      THttpClient::Get(auth.AuthUrl() + "login", wrong);
      ADD_FAILURE() << "login accepted";
    } catch (const EHttpClientError& e) {
      EXPECT_EQ(std::string(e.what()), "HTTP/1.1 401 Unauthorized");
    }
  }
  // Refused logins are kept among the requests too.
  EXPECT_EQ(auth.Requests("/api/auth/login").size(), 3u);
}

}  // namespace
}  // namespace vorn::test

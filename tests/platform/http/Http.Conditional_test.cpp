// Conditional GETs: which answers carry a tag of their body, which If-None-Match values earn a 304
// in their place, and what that 304 holds, in both encodings, behind the middlewares as the
// service chains them.
#include "Http.Compression.h"
#include "Http.Conditional.h"
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"
#include "ListRows.h"
#include "LoopbackClient.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::test {
namespace {

using namespace vorn::platform;

// The rest of a list produced while it is sent.
class TRestOfList final : public IBodyStream {
 public:
  bool Fill(std::string& ABuffer) override {
    ABuffer += Rows(70000).substr(1);
    return false;
  }
};

// Routes answering in each way a route can, behind the JSON-body, exception and compression
// middlewares in the order the service uses.
class ConditionalAnswers : public ::testing::Test {
 protected:
  std::string FObject = R"({"id":1,"nome":"POSTO CENTRAL"})";
  TRouter FRouter;

  void SetUp() override {
    FRouter.Use(JsonBody()).Use(HandleException()).Use(CompressAnswers());
    // A middleware answering for itself, as the token check passes on what the authentication
    // service said.
    FRouter.Use([](THttpRequest& ARequest, THttpResponse& AResponse, const TNext& ANext) {
      if (ARequest.Path != "/relayed") return ANext();
      AResponse.SendJson(Rows(5000));
    });
    FRouter.Get("/object",
                [this](THttpRequest&, THttpResponse& AResponse) { AResponse.SendJson(FObject); });
    FRouter.Get("/list",
                [](THttpRequest&, THttpResponse& AResponse) { AResponse.SendJson(Rows(5000)); });
    FRouter.Post("/list",
                 [](THttpRequest&, THttpResponse& AResponse) { AResponse.SendJson(Rows(5000)); });
    FRouter.Get("/stream", [](THttpRequest&, THttpResponse& AResponse) {
      AResponse.SendJson(Rows(70000));
      AResponse.BodyStream = std::make_shared<TRestOfList>();
    });
    // As the reference page's files answer: a tag of the route's own, compared by the route.
    FRouter.Get("/file", [](THttpRequest& ARequest, THttpResponse& AResponse) {
      AResponse.SetHeader("ETag", "\"v1\"");
      if (ARequest.Header("If-None-Match") == "\"v1\"") {
        AResponse.Status = 304;
        return;
      }
      AResponse.Send(Rows(5000));
    });
    FRouter.Get("/missing", [](THttpRequest&, THttpResponse& AResponse) {
      AResponse.Status = 404;
      AResponse.SendJson(Rows(5000));
    });
    FRouter.Get("/thrown", [](THttpRequest&, THttpResponse&) {
      throw EHttpError(404, "Registro não encontrado!");
    });
  }

  THttpResponse Send(std::string AMethod, std::string APath, THeaderList AHeaders = {}) const {
    THttpRequest request;
    request.Method = std::move(AMethod);
    request.Path = std::move(APath);
    request.Headers = std::move(AHeaders);
    return FRouter.Handle(request);
  }
};

// "{T}" in APattern stands for ATag, "{G}" for its gzip variant's.
std::string Fill(std::string APattern, const std::string& ATag) {
  for (auto [mark, tag] : {std::pair{"{T}", ATag}, std::pair{"{G}", GzipTag(ATag)}})
    for (auto at = APattern.find(mark); at != std::string::npos; at = APattern.find(mark))
      APattern.replace(at, 3, tag);
  return APattern;
}

TEST_F(ConditionalAnswers, IfNoneMatchFormsAgainstEachKindOfAnswer) {
  // Tag: "T" the identity tag, "G" the gzip variant's, "" none.
  const struct {
    std::string Method, Path, AcceptEncoding, IfNoneMatch;
    int Status;
    std::string Tag, Vary;
  } cases[] = {
      // an object held whole, too short to compress
      {"GET", "/object", "", "", 200, "T", ""},
      {"GET", "/object", "", "{T}", 304, "T", ""},
      {"GET", "/object", "", "\"a\", {T},\"b\"", 304, "T", ""},
      {"GET", "/object", "", "\"a\", ,,\t{T}", 304, "T", ""},
      {"GET", "/object", "", "*", 304, "T", ""},
      {"GET", "/object", "", "W/{T}", 304, "T", ""},
      {"GET", "/object", "gzip", "{T}", 304, "T", ""},
      {"HEAD", "/object", "", "{T}", 304, "T", ""},
      {"GET", "/object", "", "\"other\"", 200, "T", ""},
      // malformed: unquoted, unterminated, text between tags, "*" in a list, a lower-case "w/"
      {"GET", "/object", "", "w/{T}", 200, "T", ""},
      {"GET", "/object", "", "{T}x", 200, "T", ""},
      {"GET", "/object", "", "\"a\" b, {T}", 200, "T", ""},
      {"GET", "/object", "", "{T}, \"a", 200, "T", ""},
      {"GET", "/object", "", "*, {T}", 200, "T", ""},
      {"GET", "/object", "", "{T};q=1", 200, "T", ""},
      // a list held whole, compressed when asked: each variant revalidates under its tag
      {"GET", "/list", "", "", 200, "T", "Accept-Encoding"},
      {"GET", "/list", "gzip", "", 200, "G", "Accept-Encoding"},
      {"GET", "/list", "", "{T}", 304, "T", "Accept-Encoding"},
      {"GET", "/list", "gzip", "{G}", 304, "G", "Accept-Encoding"},
      {"GET", "/list", "gzip", "W/{G}", 304, "G", "Accept-Encoding"},
      {"GET", "/list", "gzip", "\"a\", {G}", 304, "G", "Accept-Encoding"},
      {"HEAD", "/list", "gzip", "{G}", 304, "G", "Accept-Encoding"},
      // the client holds the identity variant, which still holds
      {"GET", "/list", "gzip", "{T}", 304, "T", "Accept-Encoding"},
      {"GET", "/list", "gzip", "*", 304, "T", "Accept-Encoding"},
      // a gzip tag means nothing to a client that no longer takes gzip
      {"GET", "/list", "", "{G}", 200, "T", "Accept-Encoding"},
      {"GET", "/list", "gzip", "\"other-gzip\"", 200, "G", "Accept-Encoding"},
      // only GET and HEAD: a POST's answer is not a representation to revalidate
      {"POST", "/list", "", "*", 200, "", "Accept-Encoding"},
      // a streamed list's length and bytes are unknown when its head goes
      {"GET", "/stream", "", "", 200, "", "Accept-Encoding"},
      {"GET", "/stream", "", "*", 200, "", "Accept-Encoding"},
      {"GET", "/stream", "gzip", "*", 200, "", "Accept-Encoding"},
      // a file keeps its route's tag and its way of comparing
      {"GET", "/file", "", "", 200, "T", "Accept-Encoding"},
      {"GET", "/file", "gzip", "", 200, "G", "Accept-Encoding"},
      {"GET", "/file", "", "{T}", 304, "T", ""},
      {"GET", "/file", "gzip", "{G}", 304, "G", "Accept-Encoding"},
      // nor does a middleware's own answer
      {"GET", "/relayed", "", "*", 200, "", "Accept-Encoding"},
      // errors carry no tag, whatever the request holds
      {"GET", "/missing", "", "*", 404, "", "Accept-Encoding"},
      {"GET", "/thrown", "", "*", 404, "", ""},
  };
  for (const auto& c : cases) {
    const std::string tag = Send("GET", c.Path).Header("ETag");
    const std::string ifNoneMatch = Fill(c.IfNoneMatch, tag);
    const std::string name = c.Method + " " + c.Path + " [" + c.AcceptEncoding + "] " + ifNoneMatch;
    THeaderList headers = {{"Accept-Encoding", c.AcceptEncoding}};
    if (!ifNoneMatch.empty()) headers.emplace_back("If-None-Match", ifNoneMatch);
    const auto answer = Send(c.Method, c.Path, headers);
    EXPECT_EQ(answer.Status, c.Status) << name;
    EXPECT_EQ(answer.Header("ETag"), c.Tag.empty() ? "" : Fill("{" + c.Tag + "}", tag)) << name;
    EXPECT_EQ(answer.Header("Vary"), c.Vary) << name;
    if (c.Status == 304) {
      EXPECT_EQ(answer.Body, "") << name;
      EXPECT_EQ(answer.ContentType, "") << name;
      EXPECT_FALSE(answer.HasHeader("Content-Encoding")) << name;
    } else {
      EXPECT_NE(answer.ContentLength(), 0u) << name;
    }
  }
}

TEST_F(ConditionalAnswers, TheTagIsTheIdentityBodysAndChangesWithIt) {
  const std::string before = Send("GET", "/object").Header("ETag");
  EXPECT_EQ(before, BodyTag(FObject));
  EXPECT_EQ(Send("GET", "/list").Header("ETag"), BodyTag(Rows(5000)));
  EXPECT_EQ(Send("GET", "/list", {{"Accept-Encoding", "gzip"}}).Header("ETag"),
            GzipTag(BodyTag(Rows(5000))));
  EXPECT_EQ(before.front(), '"');  // strong

  FObject[6] = '2';  // same length, one byte changed
  const auto changed = Send("GET", "/object", {{"If-None-Match", before}});
  EXPECT_EQ(changed.Status, 200);
  EXPECT_EQ(changed.Body, FObject);
  EXPECT_NE(changed.Header("ETag"), before);
  EXPECT_EQ(Send("GET", "/object", {{"If-None-Match", changed.Header("ETag")}}).Status, 304);
}

TEST_F(ConditionalAnswers, IfNoneMatchFieldsAreOneList) {
  const std::string tag = Send("GET", "/object").Header("ETag");
  EXPECT_EQ(Send("GET", "/object", {{"If-None-Match", "\"a\""}, {"If-None-Match", tag}}).Status,
            304);
}

// Over the wire a 304 is a head alone: no body, no length, the tag and Vary of its 200.
TEST_F(ConditionalAnswers, OverTheWireANotModifiedAnswerIsAHeadAlone) {
  const auto server = ServeOnLoopback(FRouter);
  const std::string tag = GzipTag(BodyTag(Rows(5000)));
  for (const char* method : {"GET", "HEAD"}) {
    TRawConnection connection(server->Port());
    connection.Send(std::string(method) +
                    " /list HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\nIf-None-Match: " + tag +
                    "\r\n\r\nGET /object HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto answer = connection.Read();
    ASSERT_TRUE(answer) << method;
    EXPECT_EQ(answer->Status, 304) << method;
    EXPECT_EQ(answer->Header("ETag"), tag) << method;
    EXPECT_EQ(answer->Header("Vary"), "Accept-Encoding") << method;
    EXPECT_EQ(answer->Header("Content-Length"), "") << method;
    EXPECT_EQ(answer->Header("Content-Type"), "") << method;
    EXPECT_EQ(answer->Body, "") << method;
    // the next answer on the connection starts right after the head
    const auto next = connection.Read();
    ASSERT_TRUE(next) << method;
    EXPECT_EQ(next->Status, 200) << method;
    EXPECT_EQ(next->Body, FObject) << method;
  }
}

}  // namespace
}  // namespace vorn::test

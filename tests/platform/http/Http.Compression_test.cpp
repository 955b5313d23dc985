// Compressed answers: which Accept-Encoding values let gzip go, which answers are encoded and that
// they decode to the very bytes the route produced, whole, streamed or from a file; what is left
// alone; and the tags a cache tells the variants apart by.
#include "Gunzip.h"
#include "Http.Compression.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"
#include "ListRows.h"
#include "LoopbackClient.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vorn::test {
namespace {

using namespace vorn::platform;
namespace fs = std::filesystem;

// Gzip and identity each get a q-value, by name or through "*", and gzip goes when its own is
// above zero and not below identity's. With "*;q=0.2, gzip;q=0.1" identity takes 0.2 from "*" and
// wins; with "identity;q=0, *;q=0.3" gzip takes 0.3 and goes. A tie goes to gzip. A named gzip is
// not helped by "*", but in "gzip;q=abc, *" the broken element is dropped and "*" decides.
TEST(AcceptEncoding, GzipGoesWhenItsQValueAllowsItAndIdentityIsNotPreferred) {
  const struct {
    const char* Header;
    bool Gzip;
  } cases[] = {
      {"", false},
      {"gzip", true},
      {"GZIP", true},
      {"x-gzip", true},
      {"deflate, gzip;q=1.0, br", true},
      {" , ,gzip ,", true},
      {"gzip ; Q = 0.001", true},
      {"gzip;level=9;q=0.8", true},
      {"gzipped, gzip-x, deflate, br", false},
      // q=0 refuses, in every spelling
      {"gzip;q=0", false},
      {"gzip;q=0.000", false},
      {"gzip;q=0, *", false},
      // identity unnamed sets no preference; named, or through "*", it wins when higher
      {"gzip;q=0.5", true},
      {"gzip;q=0.5, identity;q=0.6", false},
      {"gzip;q=0.5, identity;q=0.5", true},
      {"identity;q=0.5, gzip;q=0.6", true},
      {"*", true},
      {"*;q=0", false},
      {"*;q=0.2, gzip;q=0.1", false},
      {"identity;q=0, *;q=0.3", true},
      {"identity", false},
      // a malformed q-value drops its element
      {"gzip;q=2", false},
      {"gzip;q=1.001", false},
      {"gzip;q=0.1234", false},
      {"gzip;q=-1", false},
      {"gzip;q=", false},
      {"gzip;q=abc, *", true},
  };
  for (const auto& c : cases) EXPECT_EQ(AcceptsGzip(c.Header), c.Gzip) << c.Header;
}

// The pieces of a streamed body, produced one a call.
class TPieces final : public IBodyStream {
 public:
  explicit TPieces(std::vector<std::string> APieces) : FPieces(std::move(APieces)) {}
  // Appends the next piece and tells whether another follows. The list must hold at least one
  // piece, and Fill must not be called again once it has returned false, as the index would run
  // past the end.
  bool Fill(std::string& ABuffer) override {
    ABuffer += FPieces[FNext++];
    return FNext < FPieces.size();
  }

 private:
  std::vector<std::string> FPieces;
  std::size_t FNext = 0;
};

// The empty third piece makes a call that adds nothing yet returns true; code that took no new
// bytes for the end would lose the last piece.
const std::vector<std::string> kPieces = {Rows(70000), Rows(70000), "", Rows(500)};

// The plain text that /stream stands for. Its opening has to stay the same as the one the route
// sends below.
std::string StreamedText() {
  std::string text = "{\"data\":";
  for (const auto& piece : kPieces) text += piece;
  return text;
}

// Routes answering in each way a route can, behind the JSON-body and compression middlewares.
class CompressedAnswers : public ::testing::Test {
 protected:
  fs::path FFile = fs::temp_directory_path() / ("vorn-gzip-" + std::to_string(::getpid()) + ".js");
  TRouter FRouter;

  void SetUp() override {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a route can serve it.
    std::ofstream(FFile, std::ios::binary) << Rows(200000);
    FRouter.Use(JsonBody()).Use(CompressAnswers());
    FRouter.Get("/text/:bytes", [](THttpRequest& ARequest, THttpResponse& AResponse) {
      AResponse.SendJson(Rows(std::stoul(ARequest.PathParams["bytes"])));
    });
    FRouter.Get("/stream", [](THttpRequest&, THttpResponse& AResponse) {
      AResponse.SendJson("{\"data\":");
      // A new stream for each request, since one can be read through only once.
      AResponse.BodyStream = std::make_shared<TPieces>(kPieces);
    });
    FRouter.Get("/file", [this](THttpRequest& ARequest, THttpResponse& AResponse) {
      AResponse.SetHeader("ETag", "\"v1\"");
      // The route knows only its plain tag. A client holding the gzip variant sends "v1-gzip", so
      // the middleware has to hand the plain tag on for this comparison to match.
      if (ARequest.Header("If-None-Match") == "\"v1\"") {
        AResponse.Status = 304;
        return;
      }
      AResponse.ContentType = "text/javascript; charset=UTF-8";
      AResponse.SendFile(FFile.string());
    });
    FRouter.Get("/status/:code", [](THttpRequest& ARequest, THttpResponse& AResponse) {
      AResponse.Status = std::stoi(ARequest.PathParams["code"]);
      // A body is set even for 204 and 304, and a large one, so the tests can tell that it was
      // left alone because of the status and not its size.
      AResponse.Send(Rows(5000));
    });
    FRouter.Get("/png", [](THttpRequest&, THttpResponse& AResponse) {
      AResponse.ContentType = "image/png";
      AResponse.Send(Rows(5000));
    });
    FRouter.Get("/encoded", [](THttpRequest&, THttpResponse& AResponse) {
      // An answer that is already encoded, with a Vary of its own, to show that neither header is
      // touched.
      AResponse.SetHeader("Content-Encoding", "br");
      AResponse.SetHeader("Vary", "Origin");
      AResponse.Send(Rows(5000));
    });
  }
  void TearDown() override { fs::remove(FFile); }

  // Runs the middlewares and the route without a transport, so the answer may still hold its body
  // as an unread stream or a file.
  THttpResponse Send(std::string APath, THeaderList AHeaders, std::string AMethod = "GET") const {
    THttpRequest request;
    request.Method = std::move(AMethod);
    request.Path = std::move(APath);
    request.Headers = std::move(AHeaders);
    return FRouter.Handle(request);
  }

  // The body as the transport sends it: Body, then what the stream produces.
  static std::string Sent(THttpResponse& AResponse) {
    // Fill appends to Body, which keeps the opening in front of the pieces, and the last piece is
    // in place when the loop ends. This uses the stream up, so it is called once for each answer.
    // A body left as a file is not read here.
    if (AResponse.BodyStream)
      while (AResponse.BodyStream->Fill(AResponse.Body)) {
      }
    return AResponse.Body;
  }
};

TEST_F(CompressedAnswers, BodiesOverOneKibiDecodeToTheRouteBytesSmallerOnesGoAsTheyAre) {
  const std::string file = Rows(200000);
  // 1024 bytes still go as they are and 1025 are the first to be encoded. A stream and a file are
  // encoded as well; for the file this means that its bytes arrive through Body and the stream.
  const struct {
    std::string Path, Text;
    bool Encoded;
  } cases[] = {
      {"/text/100", Rows(100), false},   {"/text/1024", Rows(1024), false},
      {"/text/1025", Rows(1025), true},  {"/text/300000", Rows(300000), true},
      {"/stream", StreamedText(), true}, {"/file", file, true},
  };
  for (const auto& c : cases) {
    auto answer = Send(c.Path, {{"Accept-Encoding", "gzip, deflate, br"}});
    EXPECT_EQ(answer.Status, 200) << c.Path;
    const std::string body = Sent(answer);
    // An answer too small to encode is the same for every client, so it carries no Vary either.
    if (!c.Encoded) {
      EXPECT_EQ(body, c.Text) << c.Path;
      EXPECT_FALSE(answer.HasHeader("Content-Encoding")) << c.Path;
      EXPECT_FALSE(answer.HasHeader("Vary")) << c.Path;
      continue;
    }
    EXPECT_EQ(answer.Header("Content-Encoding"), "gzip") << c.Path;
    EXPECT_EQ(answer.Header("Vary"), "Accept-Encoding") << c.Path;
    EXPECT_EQ(Gunzip(body), c.Text) << c.Path;
    // Longer texts must shrink to less than a fifth, so 300000 bytes have to come out below 60000;
    // short ones are not held to a ratio.
    if (c.Text.size() > 100000) {
      EXPECT_LT(body.size() * 5, c.Text.size()) << c.Path;
    }
  }
  // JSON keeps its type; a file its own.
  EXPECT_EQ(Send("/text/5000", {{"Accept-Encoding", "gzip"}}).ContentType,
            "application/json; charset=UTF-8");
  EXPECT_EQ(Send("/file", {{"Accept-Encoding", "gzip"}}).ContentType,
            "text/javascript; charset=UTF-8");
}

TEST_F(CompressedAnswers, WithoutGzipAllowedTheBodyIsIdentityAndStillVaries) {
  // The first entry sends no Accept-Encoding at all, the second refuses gzip, the third names only
  // identity.
  for (const THeaderList& headers : std::initializer_list<THeaderList>{
           {}, {{"Accept-Encoding", "gzip;q=0"}}, {{"Accept-Encoding", "identity"}}}) {
    const std::string asked = headers.empty() ? "none" : headers[0].second;
    auto text = Send("/text/5000", headers);
    EXPECT_EQ(Sent(text), Rows(5000)) << asked;
    auto stream = Send("/stream", headers);
    EXPECT_EQ(Sent(stream), StreamedText()) << asked;
    auto file = Send("/file", headers);
    // Unencoded, the file stays a file for the transport to send, and keeps the route's plain tag.
    EXPECT_TRUE(file.BodyFile) << asked;
    EXPECT_EQ(file.Header("ETag"), "\"v1\"") << asked;
    for (const auto* answer : {&text, &stream, &file}) {
      EXPECT_FALSE(answer->HasHeader("Content-Encoding")) << asked;
      // Another client would get gzip from the same path, so a cache has to be told that the
      // answer depends on Accept-Encoding even when this one was not encoded.
      EXPECT_EQ(answer->Header("Vary"), "Accept-Encoding") << asked;
    }
  }
}

TEST_F(CompressedAnswers, BodylessAnswersEncodedOnesAndCompressedMediaAreLeftAlone) {
  // HTTP gives 101, 204 and 304 no body, PNG data is compressed already, and /encoded has an
  // encoding. The Vary column shows that nothing is added to these answers.
  const struct {
    std::string Path;
    int Status;
    std::string Vary;
  } cases[] = {
      {"/status/204", 204, ""}, {"/status/304", 304, ""},    {"/status/101", 101, ""},
      {"/png", 200, ""},        {"/encoded", 200, "Origin"},
  };
  for (const auto& c : cases) {
    auto answer = Send(c.Path, {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(answer.Status, c.Status) << c.Path;
    EXPECT_EQ(answer.Body, Rows(5000)) << c.Path;
    EXPECT_EQ(answer.Header("Content-Encoding"), c.Path == "/encoded" ? "br" : "") << c.Path;
    EXPECT_EQ(answer.Header("Vary"), c.Vary) << c.Path;
  }
  // An error answer is compressed like any other.
  EXPECT_EQ(Send("/status/500", {{"Accept-Encoding", "gzip"}}).Header("Content-Encoding"), "gzip");
}

// Its head must tell what the GET's does: the same encoding, tag and length.
TEST_F(CompressedAnswers, AHeadRequestIsEncodedAsItsGetWouldBe) {
  // One path for each way an answer can go: too small to encode, encoded whole, streamed, and from
  // a file. The router answers HEAD with the handler set for GET.
  for (const char* path : {"/text/100", "/text/5000", "/stream", "/file"}) {
    const auto get = Send(path, {{"Accept-Encoding", "gzip"}});
    const auto head = Send(path, {{"Accept-Encoding", "gzip"}}, "HEAD");
    EXPECT_EQ(head.Headers, get.Headers) << path;
    EXPECT_EQ(head.ContentLength(), get.ContentLength()) << path;
    // Only the presence of a stream is compared. Its content is not read, since a HEAD answer
    // sends none.
    EXPECT_EQ(head.BodyStream != nullptr, get.BodyStream != nullptr) << path;
  }
}

TEST_F(CompressedAnswers, TheGzipVariantHasATagOfItsOwnAndRevalidatesUnderIt) {
  const auto encoded = Send("/file", {{"Accept-Encoding", "gzip"}});
  // The suffix goes inside the quotes. The two variants differ in their bytes, so under one shared
  // tag a cache could mistake one for the other.
  EXPECT_EQ(encoded.Header("ETag"), "\"v1-gzip\"");
  // The first row gets its 304 under the tag the client sent, though the route itself answered
  // with "v1". In the last row the gzip tag matches nothing, so the file goes out again with its
  // plain tag.
  const struct {
    std::string AcceptEncoding, IfNoneMatch;
    int Status;
    std::string Tag, Vary;
  } cases[] = {
      // the client holds the gzip variant
      {"gzip", "\"v1-gzip\"", 304, "\"v1-gzip\"", "Accept-Encoding"},
      // it holds the identity variant
      {"gzip", "\"v1\"", 304, "\"v1\"", ""},
      {"", "\"v1\"", 304, "\"v1\"", ""},
      // a gzip tag means nothing to a client that no longer takes gzip
      {"", "\"v1-gzip\"", 200, "\"v1\"", "Accept-Encoding"},
  };
  for (const auto& c : cases) {
    const auto answer =
        Send("/file", {{"Accept-Encoding", c.AcceptEncoding}, {"If-None-Match", c.IfNoneMatch}});
    EXPECT_EQ(answer.Status, c.Status) << c.AcceptEncoding << " " << c.IfNoneMatch;
    EXPECT_EQ(answer.Header("ETag"), c.Tag) << c.AcceptEncoding << " " << c.IfNoneMatch;
    EXPECT_EQ(answer.Header("Vary"), c.Vary) << c.AcceptEncoding << " " << c.IfNoneMatch;
    EXPECT_FALSE(answer.HasHeader("Content-Encoding"));
  }
  // A weak tag keeps its W/ prefix and still takes the suffix inside the quotes.
  EXPECT_EQ(GzipTag("W/\"a\""), "W/\"a-gzip\"");
}

// Sends the same answers through a real server, which adds the framing. A body encoded whole has a
// known length; a stream or a file encoded piece by piece does not, and goes in chunks.
TEST_F(CompressedAnswers, OverTheWireEachEncodedAnswerDecodesWhole) {
  const auto server = ServeOnLoopback(FRouter);
  const std::string file = Rows(200000);
  const struct {
    const char* Version;
    std::string Path, Text;
    bool Chunked;
  } cases[] = {
      {"1.1", "/text/300000", Rows(300000), false},
      {"1.1", "/stream", StreamedText(), true},
      {"1.1", "/file", file, true},
      // a client that cannot take chunks gets the stream whole, with its length
      {"1.0", "/stream", StreamedText(), false},
  };
  for (const auto& c : cases) {
    TRawConnection connection(server->Port());
    connection.Send("GET " + c.Path + " HTTP/" + c.Version +
                    "\r\nHost: x\r\nAccept-Encoding: gzip\r\n\r\n");
    const auto answer = connection.Read();
    ASSERT_TRUE(answer) << c.Path;
    EXPECT_EQ(answer->Status, 200) << c.Path;
    EXPECT_EQ(answer->Header("Content-Encoding"), "gzip") << c.Path;
    EXPECT_EQ(answer->Header("Transfer-Encoding") == "chunked", c.Chunked) << c.Path;
    if (!c.Chunked) {
      // The length has to count the encoded bytes; the length of the plain text would leave the
      // client waiting for more.
      EXPECT_EQ(answer->Header("Content-Length"), std::to_string(answer->Body.size())) << c.Path;
    }
    // The connection has already taken the chunk framing off, so the body is the bare gzip data in
    // both cases.
    EXPECT_EQ(Gunzip(answer->Body), c.Text) << c.Path << " HTTP/" << c.Version;
  }
}

}  // namespace
}  // namespace vorn::test

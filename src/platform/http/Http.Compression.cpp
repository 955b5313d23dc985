#include "Http.Compression.h"

#include "Http.Accept.h"
#include "Http.Conditional.h"
#include "Text.h"

#include <boost/algorithm/string/replace.hpp>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <stdexcept>

namespace vorn::platform {
namespace {

constexpr std::string_view kTagSuffix = "-gzip";
// How much of a file is read and compressed at a time.
constexpr std::size_t kFilePiece = 64 * 1024;

// Formats whose data is compressed already: gzip would spend CPU to gain nothing.
bool CompressedMedia(std::string_view AContentType) {
  if (StartsWithText(AContentType, "image/")) return !StartsWithText(AContentType, "image/svg");
  for (std::string_view prefix : {"audio/", "video/", "application/zip", "application/gzip"})
    if (StartsWithText(AContentType, prefix)) return true;
  return false;
}

// Whether the answer's encoding depends on Accept-Encoding at all.
bool WorthCompressing(const THttpResponse& AResponse) {
  if (BodylessStatus(AResponse.Status) || AResponse.HasHeader("Content-Encoding") ||
      CompressedMedia(AResponse.ContentType))
    return false;
  return AResponse.BodyStream || AResponse.ContentLength() > kCompressAbove;
}

void AddVary(THttpResponse& AResponse) {
  const std::string vary = AResponse.Header("Vary");
  if (vary.empty())
    AResponse.SetHeader("Vary", "Accept-Encoding");
  else if (Trim(vary) != "*" && !ContainsText(vary, "Accept-Encoding"))
    AResponse.SetHeader("Vary", vary + ", Accept-Encoding");
}

// The request's fields of that name, their values joined by ",".
std::string JoinedHeader(const THttpRequest& ARequest, std::string_view AName) {
  std::string joined;
  for (const auto& [name, value] : ARequest.Headers)
    if (SameText(name, AName)) joined += (joined.empty() ? "" : ",") + value;
  return joined;
}

// A route's 200 answer to a GET (or HEAD) held whole, in its identity encoding, not tagged by the
// route itself. A middleware's own answer (the token check passing on what the authentication
// service said) is not the route's and is never revalidated.
bool TakesBodyTag(const THttpRequest& ARequest, const THttpResponse& AResponse) {
  return AResponse.Status == 200 && (ARequest.Method == "GET" || ARequest.Method == "HEAD") &&
         !AResponse.ChainStopped && !AResponse.BodyStream && !AResponse.BodyFile &&
         !AResponse.HasHeader("ETag") && !AResponse.HasHeader("Content-Encoding");
}

// Tags the answer by its body and, when the request's If-None-Match names that tag, answers 304
// in its place, with the Vary its 200 would carry; as a route revalidating a file does, it sees
// the gzip tags of If-None-Match as their identity tags.
void Revalidate(const THttpRequest& ARequest, THttpResponse& AResponse) {
  const std::string tag = BodyTag(AResponse.Body);
  AResponse.SetHeader("ETag", tag);
  if (!IfNoneMatchHolds(JoinedHeader(ARequest, "If-None-Match"), tag)) return;
  if (WorthCompressing(AResponse)) AddVary(AResponse);
  AResponse.Status = 304;
  AResponse.Body.clear();
  AResponse.ContentType.clear();
  AResponse.JsonContent = false;
}

// The file's bytes a piece at a time, for a file answer that is compressed as it goes.
class TFilePieces final : public IBodyStream {
 public:
  explicit TFilePieces(std::shared_ptr<const TBodyFile> AFile) : FFile(std::move(AFile)) {}
  bool Fill(std::string& ABuffer) override {
    const std::size_t size = std::min<std::uint64_t>(FFile->Size() - FOffset, kFilePiece);
    const std::size_t start = ABuffer.size();
    ABuffer.resize(start + size);
    if (FFile->ReadAt(FOffset, ABuffer.data() + start, size) != size)
      throw EHttpError::Internal("The file of the answer could not be read whole");
    FOffset += size;
    return FOffset < FFile->Size();
  }

 private:
  std::shared_ptr<const TBodyFile> FFile;
  std::uint64_t FOffset = 0;
};

// A streamed body compressed piece by piece: each piece the source produces goes out as soon as
// it is compressed, so neither the source's text nor the compressed text is held whole.
class TGzipBody final : public IBodyStream {
 public:
  TGzipBody(std::shared_ptr<IBodyStream> ASource, std::unique_ptr<TGzipEncoder> AEncoder)
      : FSource(std::move(ASource)), FEncoder(std::move(AEncoder)) {}

  bool Fill(std::string& ABuffer) override {
    FPiece.clear();
    const bool more = FSource->Fill(FPiece);
    FEncoder->Write(FPiece, ABuffer, !more);
    return more;
  }
  // The source is not told: the counts are of compressed bytes, which it never produced.

 private:
  std::shared_ptr<IBodyStream> FSource;
  std::unique_ptr<TGzipEncoder> FEncoder;
  std::string FPiece;
};

void Encode(THttpResponse& AResponse, int ALevel) {
  if (AResponse.BodyFile) {
    AResponse.BodyStream = std::make_shared<TFilePieces>(std::move(AResponse.BodyFile));
    AResponse.BodyFile.reset();
  }
  if (AResponse.BodyStream) {
    // The first piece (Body) opens the stream that the rest continues.
    auto encoder = std::make_unique<TGzipEncoder>(ALevel);
    std::string first;
    encoder->Write(AResponse.Body, first, false);
    AResponse.Body = std::move(first);
    AResponse.BodyStream =
        std::make_shared<TGzipBody>(std::move(AResponse.BodyStream), std::move(encoder));
  } else {
    AResponse.Body = Gzip(AResponse.Body, ALevel);
  }
  AResponse.SetHeader("Content-Encoding", "gzip");
  if (const std::string tag = AResponse.Header("ETag"); !tag.empty())
    AResponse.SetHeader("ETag", GzipTag(tag));
}

}  // namespace

bool AcceptsGzip(std::string_view AAcceptEncoding) {
  std::optional<int> gzip, identity, any;
  for (std::string_view rest = AAcceptEncoding; !rest.empty();) {
    const auto [coding, q] = NextWeightedElement(rest);
    if (!q) continue;
    if (SameText(coding, "gzip") || SameText(coding, "x-gzip"))
      gzip = std::max(gzip.value_or(0), *q);
    else if (SameText(coding, "identity"))
      identity = q;
    else if (coding == "*")
      any = q;
  }
  const int gzipQ = gzip.value_or(any.value_or(0));
  const std::optional<int> identityQ = identity ? identity : any;
  return gzipQ > 0 && gzipQ >= identityQ.value_or(0);
}

struct TGzipEncoder::TImpl {
  z_stream Stream{};
};

TGzipEncoder::TGzipEncoder(int ALevel) : FImpl(std::make_unique<TImpl>()) {
  // 15 bits of window, +16 for the gzip header and trailer in place of zlib's.
  const int status =
      deflateInit2(&FImpl->Stream, ALevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_OK) throw std::invalid_argument("zlib refused the compression level");
}

TGzipEncoder::~TGzipEncoder() {
  deflateEnd(&FImpl->Stream);
}

void TGzipEncoder::Write(std::string_view AInput, std::string& AOutput, bool ALast) {
  if (AInput.size() > UINT_MAX) throw std::length_error("A piece too long to compress");
  z_stream& stream = FImpl->Stream;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AInput.data()));
  stream.avail_in = static_cast<uInt>(AInput.size());
  const int flush = ALast ? Z_FINISH : Z_SYNC_FLUSH;
  std::size_t used = AOutput.size();
  for (;;) {
    // Room for all of it at once, unless the input does not compress at all.
    const std::size_t room = deflateBound(&stream, stream.avail_in) + 16;
    AOutput.resize(used + room);
    stream.next_out = reinterpret_cast<Bytef*>(AOutput.data() + used);
    stream.avail_out = static_cast<uInt>(room);
    const int status = deflate(&stream, flush);
    used += room - stream.avail_out;
    if (status == Z_STREAM_ERROR) throw std::logic_error("The gzip stream was used after its end");
    if (ALast ? status == Z_STREAM_END : stream.avail_out != 0) break;
  }
  AOutput.resize(used);
}

std::string Gzip(std::string_view AText, int ALevel) {
  std::string out;
  TGzipEncoder(ALevel).Write(AText, out, true);
  return out;
}

std::string GzipTag(std::string_view ATag) {
  std::string tag(ATag);
  tag.insert(tag.ends_with('"') ? tag.size() - 1 : tag.size(), kTagSuffix);
  return tag;
}

TMiddleware CompressAnswers(int ALevel) {
  return [ALevel](THttpRequest& ARequest, THttpResponse& AResponse, const TNext& ANext) {
    const bool gzip = AcceptsGzip(JoinedHeader(ARequest, "Accept-Encoding"));
    const std::string revalidated = ARequest.Header("If-None-Match");
    if (gzip)
      for (auto& [name, value] : ARequest.Headers)
        if (SameText(name, "If-None-Match"))
          boost::algorithm::replace_all(value, std::string(kTagSuffix) + '"', "\"");
    ANext();
    if (TakesBodyTag(ARequest, AResponse)) Revalidate(ARequest, AResponse);
    const std::string tag = AResponse.Header("ETag");
    if (AResponse.Status == 304 && gzip && !tag.empty() &&
        revalidated.find(GzipTag(tag)) != std::string::npos) {
      AResponse.SetHeader("ETag", GzipTag(tag));
      AddVary(AResponse);
    }
    if (!WorthCompressing(AResponse)) return;
    if (gzip) Encode(AResponse, ALevel);
    AddVary(AResponse);
  };
}

}  // namespace vorn::platform

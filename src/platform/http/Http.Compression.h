#pragma once
// Compressed answers: what a request's Accept-Encoding allows, a gzip encoder that compresses a
// body whole or a piece at a time, and the middleware that encodes answers on their way back (and
// tags them, answering 304 to a client that holds one already).

#include "Http.Types.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vorn::platform {

// Bodies of at most this many bytes go as they are: gzip's own framing and the CPU would eat most
// of what it saves.
inline constexpr std::size_t kCompressAbove = 1024;
// zlib's level for every answer, chosen with bench/compression.sh on the longest list: level 1
// sends 49 times fewer bytes for 13% of the identity request's CPU, level 6 69 times for 27%.
inline constexpr int kGzipLevel = 1;

// True when the request's Accept-Encoding (its values joined by ",") lets gzip be sent: a "gzip"
// (or "x-gzip") element, else a "*", with a q-value above 0 and not below one given for
// "identity" (an "identity" without its own element takes "*"'s). Names and parameters are
// compared without regard to case; an element whose q-value is malformed counts as absent. No
// header, or an empty one, allows nothing but identity.
bool AcceptsGzip(std::string_view AAcceptEncoding);

// One gzip stream (RFC 1952) written through zlib, owned: its state goes with the object.
class TGzipEncoder {
 public:
  explicit TGzipEncoder(int ALevel = kGzipLevel);
  ~TGzipEncoder();
  TGzipEncoder(const TGzipEncoder&) = delete;
  TGzipEncoder& operator=(const TGzipEncoder&) = delete;

  // Compresses AInput and appends to AOutput everything that decodes so far (a sync flush), so a
  // piece of a stream reaches the client whole; with ALast the stream ends, its trailer included.
  void Write(std::string_view AInput, std::string& AOutput, bool ALast);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// AText as one whole gzip stream.
std::string Gzip(std::string_view AText, int ALevel = kGzipLevel);

// The ETag of the gzip variant of an answer tagged ATag: "-gzip" inside its closing quote, so no
// cache takes one variant for the other.
std::string GzipTag(std::string_view ATag);

// On the way back from next, sends the answer with "Content-Encoding: gzip" when the request
// allows it (AcceptsGzip) and its body is worth it: a body over kCompressAbove bytes, a file over
// it (then streamed, compressed a piece at a time), or a streamed body (always: its length is not
// known before it goes), each piece compressed as it is produced. Such answers carry
// "Vary: Accept-Encoding" whether encoded or not. A HEAD request's answer is encoded as its GET's
// would be, so that its head tells the same encoding and length. Left alone: 1xx/204/304 answers
// (but a 304 to a revalidation of the gzip variant keeps that variant's tag), answers already
// encoded, media compressed by their format (images other than SVG, audio, video, zip and gzip). An
// encoded answer's ETag is GzipTag's; the gzip tags of the request's If-None-Match are handed on
// as their identity tags, so routes compare the tags they know. Placed inside the access logger,
// which then records the bytes sent.
// Before encoding, a 200 answer to GET or HEAD held whole (neither streamed nor a file) that no
// route tagged gets BodyTag's tag of its identity body; when the request's If-None-Match names it
// (IfNoneMatchHolds), the answer becomes a 304 with that tag and the Vary its 200 would carry, no
// body and no length. This happens on the way back, once the middlewares inside (the token check)
// and the route have answered, so a refused request never learns that a tag still holds.
TMiddleware CompressAnswers(int ALevel = kGzipLevel);

}  // namespace vorn::platform

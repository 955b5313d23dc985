#pragma once
// Decoding gzip answers in tests, with zlib's inflate: what a client that asked for gzip reads.

#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace vorn::test {

// The text of one whole gzip stream; raises when AData is not one, cut short or followed by more.
inline std::string Gunzip(std::string_view AData) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) throw std::runtime_error("inflateInit2 failed");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data()));
  stream.avail_in = static_cast<uInt>(AData.size());
  std::string text;
  int status = Z_OK;
  while (status == Z_OK) {
    char piece[16384];
    stream.next_out = reinterpret_cast<Bytef*>(piece);
    stream.avail_out = sizeof piece;
    status = inflate(&stream, Z_NO_FLUSH);
    text.append(piece, sizeof piece - stream.avail_out);
  }
  const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!whole) throw std::runtime_error("not one whole gzip stream");
  return text;
}

}  // namespace vorn::test

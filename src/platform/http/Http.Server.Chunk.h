#pragma once
// The framing of a chunked answer body, one piece at a time.

#include <boost/asio/buffer.hpp>

#include <array>
#include <cstddef>
#include <string>

namespace vorn::platform {

// A piece of a chunked body with its framing; the last one carries the end of the body.
struct TChunk {
  std::string Data;
  bool Final = false;
  char SizeLine[24] = {};
  std::size_t SizeLength = 0;

  // The buffers to write: the framed piece unless it is empty, then the end of the body if Final.
  std::array<boost::asio::const_buffer, 4> Buffers();
};

}  // namespace vorn::platform

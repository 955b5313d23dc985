/*
 * Frames one piece of a chunked body as buffers that point into the TChunk itself, which must stay
 * alive, in place and unchanged until they are written.
 */
#include "Http.Server.Chunk.h"

#include <cstdio>
#include <string_view>

namespace vorn::platform {

namespace net = boost::asio;

std::array<net::const_buffer, 4> TChunk::Buffers() {
  static constexpr std::string_view kEnd = "\r\n", kLast = "0\r\n\r\n";
  std::array<net::const_buffer, 4> buffers{};
  // An empty piece gets no size line, because a chunk of size 0 would end the body. 26 bytes give
  // the line "1a".
  if (!Data.empty()) {
    SizeLength =
        static_cast<std::size_t>(std::snprintf(SizeLine, sizeof SizeLine, "%zx\r\n", Data.size()));
    buffers[0] = net::buffer(SizeLine, SizeLength);
    buffers[1] = net::buffer(Data);
    buffers[2] = net::buffer(kEnd.data(), kEnd.size());
  }
  if (Final) buffers[3] = net::buffer(kLast.data(), kLast.size());
  return buffers;
}

}  // namespace vorn::platform

#pragma once
// The body type under which the transport sends a file answer (TBodyFile) with Beast.

#include "Http.Types.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <boost/system/error_code.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace vorn::platform {

// Sends a TBodyFile a chunk at a time, each read from the disk when the socket takes the one
// before.
struct TFileBody {
  using value_type = std::shared_ptr<const TBodyFile>;

  static std::uint64_t size(const value_type& AFile) { return AFile->Size(); }

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;
    static constexpr std::size_t kChunk = 64 * 1024;

    template <bool isRequest, class Fields>
    writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& AFile)
        : FFile(*AFile) {}

    void init(boost::system::error_code& AError) { AError = {}; }

    boost::optional<std::pair<const_buffers_type, bool>> get(boost::system::error_code& AError) {
      AError = {};
      std::uint64_t left = FFile.Size() - FOffset;
      if (left == 0) return boost::none;
      if (!FChunk) FChunk = std::make_unique<char[]>(kChunk);
      std::size_t n = FFile.ReadAt(FOffset, FChunk.get(), std::min<std::uint64_t>(left, kChunk));
      if (n == 0) {  // cut short or unreadable: the answer cannot be completed
        AError = boost::system::errc::make_error_code(boost::system::errc::io_error);
        return boost::none;
      }
      FOffset += n;
      return std::make_pair(boost::asio::const_buffer(FChunk.get(), n), FOffset < FFile.Size());
    }

   private:
    const TBodyFile& FFile;
    std::uint64_t FOffset = 0;
    std::unique_ptr<char[]> FChunk;
  };
};

}  // namespace vorn::platform

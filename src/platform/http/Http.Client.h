#pragma once
// Outbound HTTP calls (libcurl). Each worker thread keeps one curl handle, so consecutive calls
// from a thread reuse the open connection to the same host. Redirects are followed. A call fails
// with EHttpClientError when no answer arrives or when the final status lies outside 200-299;
// for such a status the message is the status line exactly as the server sent it
// ("HTTP/1.1 401 Unauthorized"). A header name or value holding CR, LF or NUL fails the call
// before anything is sent. An answer's body is read up to kMaxAnswerBodyBytes: a longer one fails
// the call as no answer does, whatever its status, and is not read any further.

#include "Http.Types.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace vorn::platform {

// Far more than the answers of the services the system calls ever hold; a call never keeps more.
inline constexpr std::size_t kMaxAnswerBodyBytes = 256 * 1024;

struct THttpClientRequest {
  std::string Method = "GET";
  std::string Url;
  THeaderList Headers;  // "Content-Type: application/json" is added unless given here
  std::string Body;     // sent when not empty, or always for POST/PUT/PATCH
  long ConnectTimeoutMs = 10'000;
  long TimeoutMs = 30'000;
};

struct THttpClientResponse {
  int Status = 0;
  std::string StatusLine;   // "HTTP/1.1 204 No Content", without the line end
  std::string ContentType;  // as sent, empty when absent
  std::string Body;
};

class EHttpClientError : public std::runtime_error {
 public:
  // AStatus is 0 when no answer arrived (connection refused, time-out, a body beyond the bound).
  EHttpClientError(const std::string& AMessage, int AStatus)
      : std::runtime_error(AMessage), Status(AStatus) {}
  int Status;
  bool TimedOut = false;  // no answer within the request's time-out
};

class THttpClient {
 public:
  static THttpClientResponse Send(const THttpClientRequest& ARequest);
  static THttpClientResponse Get(const std::string& AUrl, THeaderList AHeaders = {});
  static THttpClientResponse Post(const std::string& AUrl, std::string ABody,
                                  THeaderList AHeaders = {});
};

}  // namespace vorn::platform

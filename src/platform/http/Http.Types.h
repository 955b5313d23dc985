#pragma once
// The transport-free request/response model that the router, the middlewares and the handlers
// share. The Beast session fills a THttpRequest, runs the chain, and writes the THttpResponse.

#include "Http.Error.h"

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::platform {

using THeaderList = std::vector<std::pair<std::string, std::string>>;

struct THttpRequest {
  std::string Method;    // "GET", "POST", ... as sent
  std::string Path;      // percent-decoded path, e.g. "/api/vorn/empenhos"
  std::string RawQuery;  // the query string as sent, without "?"
  std::string Version;   // "HTTP/1.1"
  std::string ClientIp;
  THeaderList Headers;  // in arrival order, names as sent, values trimmed
  std::vector<std::pair<std::string, std::string>> QueryParams;  // decoded, in order
  std::string Body;

  // Filled by the pipeline.
  // Given by the transport before the handler runs (see Http.RequestId.h): what the answer's
  // X-Request-Id, the calls made for the request and its log lines carry. Empty when no transport
  // ran the request.
  std::string RequestId;
  // The route the path and method match, as an index into the router's Routes(); -1 when none.
  // Set before the middlewares run.
  int Route = -1;
  std::map<std::string, std::string> PathParams;       // ":id" -> PathParams["id"]
  std::optional<boost::json::value> JsonBody;          // set by the JSON-body middleware
  std::shared_ptr<const boost::json::object> Session;  // token payload, while the chain runs

  // First header of that name, compared without regard to case; empty when absent.
  std::string Header(std::string_view AName) const;
  bool HasHeader(std::string_view AName) const;
  // Raw (still URL-encoded) value of a cookie of the Cookie header, name compared without
  // regard to case; nullopt when absent.
  std::optional<std::string> Cookie(std::string_view AName) const;
};

// A file sent as an answer's body. Its size is taken when it is opened, and the transport sends
// that many bytes, read from the disk a chunk at a time, so a file that grows meanwhile (today's
// log) still matches its Content-Length and a large file is never held in memory.
class TBodyFile {
 public:
  // nullptr when APath is not a regular file that can be opened for reading.
  static std::shared_ptr<const TBodyFile> Open(const std::string& APath);
  ~TBodyFile();
  TBodyFile(const TBodyFile&) = delete;
  TBodyFile& operator=(const TBodyFile&) = delete;

  std::uint64_t Size() const { return FSize; }
  // Up to ASize bytes from AOffset into ABuffer; fewer only at the file's current end, 0 on a
  // read error.
  std::size_t ReadAt(std::uint64_t AOffset, char* ABuffer, std::size_t ASize) const;

 private:
  TBodyFile(int ADescriptor, std::uint64_t ASize) : FDescriptor(ADescriptor), FSize(ASize) {}
  int FDescriptor;
  std::uint64_t FSize;
};

// The rest of an answer's body, produced while it is being sent (a long list written as its rows
// are read). It owns whatever it reads from, and goes as soon as the answer ends or breaks off.
class IBodyStream {
 public:
  virtual ~IBodyStream() = default;
  // Appends the next piece of the body (some tens of KiB) to ABuffer; false once the body is
  // complete, the last piece appended. Raising breaks the answer off: the connection is closed
  // without the end of the body, so the client cannot take it for whole.
  virtual bool Fill(std::string& ABuffer) = 0;
  // The transport tells how many bytes of the body have reached the connection, Body included,
  // each time a piece has.
  virtual void Sent(std::uint64_t ABytes) { (void)ABytes; }
};

struct THttpResponse {
  int Status = 200;
  std::string ContentType;  // empty: none sent
  std::string Body;
  // When set, the answer's body is this file instead of Body.
  std::shared_ptr<const TBodyFile> BodyFile;
  // When set, the body is Body followed by what the stream produces, sent in chunks; nothing of
  // the answer is sent before the handler returns, so its status and headers are final by then.
  std::shared_ptr<IBodyStream> BodyStream;
  // True when Body holds JSON text produced by the application: the JSON-body middleware then
  // sends it with "application/json; charset=UTF-8".
  bool JsonContent = false;
  // Set by the router when a middleware answered the request itself and returned without calling
  // next: the middlewares inside it and the route never ran. The middlewares outside it come back
  // normally and can tell such an answer apart (the access logger does not record it).
  bool ChainStopped = false;
  // Set by a route whose requests the access log leaves out (the metrics scrape).
  bool Unlogged = false;
  THeaderList Headers;  // extra headers; names unique (case-insensitive)

  // Setting a header replaces its value; setting it to empty text removes it.
  THttpResponse& SetHeader(std::string_view AName, std::string_view AValue);
  std::string Header(std::string_view AName) const;
  bool HasHeader(std::string_view AName) const;

  // Bytes of the body: the file's size when the body is a file; Body's alone when it streams.
  std::uint64_t ContentLength() const;
  THttpResponse& Send(std::string AText);      // plain body
  THttpResponse& SendJson(std::string AJson);  // JSON text, marks JsonContent
  THttpResponse& SendJson(const char* AJson) { return SendJson(std::string(AJson)); }
  THttpResponse& SendJson(const boost::json::value& AValue);
  // The body becomes the file at APath; false (and nothing changed) when it cannot be opened.
  bool SendFile(const std::string& APath);
};

// A middleware passes the request on by calling next, which runs the rest of the chain and the
// route; a middleware that answers the request itself sets status and content and returns without
// calling next, and the chain stops there.
// An answer of this status carries no body and says no length: 1xx, 204 and 304.
constexpr bool BodylessStatus(int AStatus) {
  return AStatus == 204 || AStatus == 304 || AStatus < 200;
}

using TNext = std::function<void()>;
using TMiddleware = std::function<void(THttpRequest&, THttpResponse&, const TNext&)>;
using THandler = std::function<void(THttpRequest&, THttpResponse&)>;

}  // namespace vorn::platform

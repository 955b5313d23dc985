#include "Http.Server.h"

#include "Http.RequestId.h"
#include "Http.Router.h"
#include "Text.h"

#include <spdlog/spdlog.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vorn::platform {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Fixed threads taking jobs from a bounded queue. Pending counts queued and running jobs.
class TWorkerPool {
 public:
  TWorkerPool(int AThreads, std::size_t AQueueLimit) : FQueueLimit(AQueueLimit) {
    for (int i = 0; i < AThreads; ++i) FThreads.emplace_back([this] { Run(); });
  }
  ~TWorkerPool() { Stop(); }

  bool TryPost(std::function<void()> AJob) {
    bool idle = false;
    {
      std::lock_guard lock(FMutex);
      if (FStopped || FQueue.size() >= FQueueLimit + FIdle) return false;
      FQueue.push_back(std::move(AJob));
      ++FPending;
      idle = FIdle > 0;
    }
    // Outside the lock, so that the woken thread does not block on it at once; when no thread
    // waits, a busy one takes the job when it is done.
    if (idle) FWake.notify_one();
    return true;
  }

  // Jobs waiting for a thread.
  std::size_t Queued() {
    std::lock_guard lock(FMutex);
    return FQueue.size();
  }

  bool WaitIdle(Clock::time_point ADeadline) {
    std::unique_lock lock(FMutex);
    return FDone.wait_until(lock, ADeadline, [this] { return FPending == 0; });
  }

  // Lets running jobs finish, drops queued ones, joins the threads.
  void Stop() {
    {
      std::lock_guard lock(FMutex);
      FStopped = true;
      FQueue.clear();
    }
    FWake.notify_all();
    for (auto& t : FThreads)
      if (t.joinable()) t.join();
  }

 private:
  void Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
      ++FIdle;
      FWake.wait(lock, [this] { return FStopped || !FQueue.empty(); });
      --FIdle;
      if (FStopped) return;
      auto job = std::move(FQueue.front());
      FQueue.pop_front();
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
      if (--FPending == 0) FDone.notify_all();
    }
  }

  std::size_t FQueueLimit;
  std::mutex FMutex;
  std::condition_variable FWake, FDone;
  std::deque<std::function<void()>> FQueue;
  std::size_t FPending = 0;
  std::size_t FIdle = 0;
  bool FStopped = false;
  std::vector<std::thread> FThreads;
};

// Sends a TBodyFile a chunk at a time, each read from the disk when the socket takes the one
// before.
struct TFileBody {
  using value_type = std::shared_ptr<const TBodyFile>;

  static std::uint64_t size(const value_type& AFile) { return AFile->Size(); }

  class writer {
   public:
    using const_buffers_type = net::const_buffer;
    static constexpr std::size_t kChunk = 64 * 1024;

    template <bool isRequest, class Fields>
    writer(const http::header<isRequest, Fields>&, const value_type& AFile) : FFile(*AFile) {}

    void init(beast::error_code& AError) { AError = {}; }

    boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& AError) {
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
      return std::make_pair(net::const_buffer(FChunk.get(), n), FOffset < FFile.Size());
    }

   private:
    const TBodyFile& FFile;
    std::uint64_t FOffset = 0;
    std::unique_ptr<char[]> FChunk;
  };
};

// Connections, database attachments, settings reads and outbound calls share the descriptor
// table, and the soft limit is often far below what the hard limit allows.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Accept errors that pass by themselves; any other one is retried after kAcceptRetry, so that a
// lasting one (no descriptors left) does not spin an I/O thread.
bool PassingAcceptError(const beast::error_code& AError) {
  return AError == net::error::connection_aborted || AError == net::error::try_again ||
         AError == net::error::interrupted;
}

constexpr std::chrono::milliseconds kAcceptRetry{100};

std::string VersionText(unsigned AVersion) {
  return "HTTP/" + std::to_string(AVersion / 10) + "." + std::to_string(AVersion % 10);
}

// Fills method, path, query and headers from the parsed message. Answers why the message cannot
// be served: a target that is not a valid URI reference, or percent-encoded bytes of the path or
// of a query parameter that do not decode to UTF-8 text; empty when it can.
std::string ToRequest(const http::request<http::string_body>& AMessage, THttpRequest& ARequest) {
  auto url = boost::urls::parse_uri_reference(AMessage.target());
  if (!url) return "Bad Request";
  ARequest.Method = std::string(AMessage.method_string());
  ARequest.Path = url->path();
  ARequest.RawQuery = std::string(url->encoded_query());
  ARequest.Version = VersionText(AMessage.version());
  for (auto param : url->params())
    ARequest.QueryParams.emplace_back(std::move(param.key), std::move(param.value));
  if (!IsValidUtf8(ARequest.Path))
    return "The request path holds percent-encoded bytes that are not UTF-8 text";
  for (const auto& [name, value] : ARequest.QueryParams)
    if (!IsValidUtf8(name) || !IsValidUtf8(value))
      return "The query parameter \"" + (IsValidUtf8(name) ? name : std::string("?")) +
             "\" holds percent-encoded bytes that are not UTF-8 text";
  for (const auto& field : AMessage)
    ARequest.Headers.emplace_back(std::string(field.name_string()),
                                  std::string(Trim(field.value())));
  ARequest.Body = AMessage.body();
  return {};
}

bool Bodyless(int AStatus) {
  return AStatus == 204 || AStatus == 304 || AStatus < 200;
}

// Why a request's head, read whole, cannot be served: an HTTP/1.1 request without exactly one
// Host; a Transfer-Encoding whose last coding is not chunked (the body's end could not be told, and
// what follows would be read as the next request) answers 400; one with a coding before chunked,
// which nothing here decodes, 501. 0 when it can.
int FramingFault(const http::request_parser<http::string_body>& AParser) {
  const auto& head = AParser.get();
  if (head.version() >= 11 && head.count(http::field::host) != 1) return 400;
  if (head.count(http::field::transfer_encoding) == 0) return 0;
  if (!AParser.chunked()) return 400;
  const auto fields = head.equal_range(http::field::transfer_encoding);
  std::ptrdiff_t codings = 0;
  for (auto field = fields.first; field != fields.second; ++field) {
    const http::token_list list(field->value());
    codings += std::distance(list.begin(), list.end());
  }
  return codings > 1 ? 501 : 0;
}

// The client waits for "100 Continue" before it sends the body.
bool ExpectsContinue(const http::request<http::string_body>& AHead) {
  return AHead.version() >= 11 && beast::iequals(AHead[http::field::expect], "100-continue");
}

template <class TBody>
void SetHead(http::response<TBody>& AMessage, const THttpResponse& AResponse, unsigned AVersion) {
  AMessage.version(AVersion);
  AMessage.result(static_cast<unsigned>(AResponse.Status));
  for (const auto& [name, value] : AResponse.Headers) AMessage.set(name, value);
  if (!AResponse.ContentType.empty())
    AMessage.set(http::field::content_type, AResponse.ContentType);
}

// The head of an answer whose body follows in chunks.
http::response<http::empty_body> ToHead(const THttpResponse& AResponse, unsigned AVersion,
                                        bool AKeepAlive) {
  http::response<http::empty_body> message;
  SetHead(message, AResponse, AVersion);
  message.keep_alive(AKeepAlive);
  message.chunked(true);
  return message;
}

// The answer to a HEAD request: the head a GET gets, the length of its body included, or the
// chunked framing of a streamed one (an HTTP/1.0 client would get the whole body with its length,
// which only producing it tells: none is sent then).
http::response<http::empty_body> ToHeadOnly(const THttpResponse& AResponse, unsigned AVersion,
                                            bool AKeepAlive) {
  http::response<http::empty_body> message;
  SetHead(message, AResponse, AVersion);
  message.keep_alive(AKeepAlive);
  if (Bodyless(AResponse.Status)) return message;
  if (!AResponse.BodyStream)
    message.content_length(AResponse.ContentLength());
  else if (AVersion >= 11)
    message.chunked(true);
  return message;
}

template <class TBody>
http::response<TBody> ToMessage(THttpResponse& AResponse, unsigned AVersion, bool AKeepAlive) {
  http::response<TBody> message;
  SetHead(message, AResponse, AVersion);
  if constexpr (std::is_same_v<TBody, TFileBody>)
    message.body() = std::move(AResponse.BodyFile);
  else if (!Bodyless(AResponse.Status))
    message.body() = std::move(AResponse.Body);
  message.keep_alive(AKeepAlive);
  // A 1xx, 204 or 304 answer has no body and says no length either.
  if (!Bodyless(AResponse.Status)) message.prepare_payload();
  return message;
}

// A piece of a chunked body with its framing; the last one carries the end of the body.
struct TChunk {
  std::string Data;
  bool Final = false;
  char SizeLine[24] = {};
  std::size_t SizeLength = 0;

  // The buffers to write: the framed piece unless it is empty, then the end of the body if Final.
  std::array<net::const_buffer, 4> Buffers() {
    static constexpr std::string_view kEnd = "\r\n", kLast = "0\r\n\r\n";
    std::array<net::const_buffer, 4> buffers{};
    if (!Data.empty()) {
      SizeLength = static_cast<std::size_t>(
          std::snprintf(SizeLine, sizeof SizeLine, "%zx\r\n", Data.size()));
      buffers[0] = net::buffer(SizeLine, SizeLength);
      buffers[1] = net::buffer(Data);
      buffers[2] = net::buffer(kEnd.data(), kEnd.size());
    }
    if (Final) buffers[3] = net::buffer(kLast.data(), kLast.size());
    return buffers;
  }
};

// An answer of the transport itself (limits, malformed requests, a full queue, a handler that
// raised): {"error": AText} as JSON, like the application's error answers, with the request's id.
THttpResponse HostError(int AStatus, std::string_view AText, std::string_view ARequestId) {
  THttpResponse response;
  response.Status = AStatus;
  response.ContentType = "application/json; charset=UTF-8";
  response.Body = boost::json::serialize(boost::json::object{{"error", AText}});
  response.SetHeader(kRequestIdHeader, ARequestId);
  return response;
}

// The id of the request of AHead: its own X-Request-Id when that is a valid one, else a new one.
std::string RequestIdOf(const http::request_header<>& AHead) {
  const auto given = AHead[beast::string_view(kRequestIdHeader.data(), kRequestIdHeader.size())];
  return RequestIdFor(Trim(std::string_view(given.data(), given.size())));
}

// A streamed answer for a client that cannot take chunks: the rest of the body produced here;
// when that fails, a plain error answer instead.
void WholeBody(THttpResponse& AResponse, std::string_view ARequestId) {
  try {
    while (AResponse.BodyStream->Fill(AResponse.Body)) {
    }
    AResponse.BodyStream->Sent(AResponse.Body.size());
    AResponse.BodyStream.reset();
  } catch (const std::exception& e) {
    spdlog::error("HTTP server: a streamed answer broke off: {}{}", e.what(),
                  RequestTag(ARequestId));
    AResponse = HostError(500, "Internal Server Error", ARequestId);
  }
}

// Counts one request in flight from its reading to its answer: an answer in memory is counted
// before it is sent (a client that has it finds it counted), a streamed one once its last piece
// has gone (when the count goes, with the status set when the handler returned).
class TAnswerCount {
 public:
  TAnswerCount(THttpMetrics* AMetrics, std::shared_ptr<const THttpRequest> ARequest,
               Clock::time_point AStart)
      : FMetrics(AMetrics), FRequest(std::move(ARequest)), FStart(AStart) {
    if (FMetrics) FMetrics->InFlight.Add(1);
  }
  ~TAnswerCount() { Finish(Status); }
  // Counts the answer now; later calls and the destructor do nothing.
  void Finish(int AStatus) {
    if (!FMetrics) return;
    if (AStatus != 0)
      FMetrics->Answered(FRequest->Route, FRequest->Method, AStatus, Clock::now() - FStart);
    FMetrics->InFlight.Add(-1);
    FMetrics = nullptr;
  }
  TAnswerCount(const TAnswerCount&) = delete;
  TAnswerCount& operator=(const TAnswerCount&) = delete;
  // The request was refused before a worker took it: no longer in flight, and not counted here
  // (the refusal is).
  void Drop() {
    if (FMetrics) FMetrics->InFlight.Add(-1);
    FMetrics = nullptr;
  }
  int Status = 0;  // 0: never answered (dropped at a stop), only leaves the requests in flight

 private:
  THttpMetrics* FMetrics;
  std::shared_ptr<const THttpRequest> FRequest;
  Clock::time_point FStart;
};

}  // namespace

class TSession;

struct THttpServer::TImpl {
  TServerOptions Options;
  TRequestHandler Handler;
  // Open connections against Options.MaxConnections; at the cap no accept is pending
  // (AcceptPaused) until a connection closes. Declared before Ioc, like Stopping: connections that
  // outlive the I/O threads are released while Ioc is destroyed.
  std::mutex ConnectionsMutex;
  std::size_t Connections = 0;
  bool AcceptPaused = false;
  bool AcceptFailing = false;  // in a run of failed accepts, reported once
  std::atomic<bool> Stopping{false};
  std::atomic<bool> IoStopped{false};  // a streaming worker then waits for no write
  std::atomic<std::size_t> ReadBufferPeak{0};
  std::mutex SessionsMutex;
  std::condition_variable SessionsGone;
  std::unordered_map<TSession*, std::weak_ptr<TSession>> Sessions;
  net::io_context Ioc;
  // Keeps the I/O threads running while no socket operation is pending, e.g. when every
  // connection waits for its handler during Stop.
  net::executor_work_guard<net::io_context::executor_type> Work{Ioc.get_executor()};
  tcp::acceptor Acceptor{Ioc};
  net::steady_timer AcceptRetry{Ioc};
  std::unique_ptr<TWorkerPool> Pool;
  std::vector<std::thread> IoThreads;
  bool Started = false;
  bool Stopped = false;

  TImpl(TServerOptions AOptions, TRequestHandler AHandler)
      : Options(std::move(AOptions)), Handler(std::move(AHandler)) {}
  void Accept();
  void AcceptNext();
  void RetryAccept(const beast::error_code& AError);
  void ConnectionOpened();
  void ConnectionClosed();
  void NoteReadBuffer(std::size_t ABytes) {
    std::size_t peak = ReadBufferPeak;
    while (ABytes > peak && !ReadBufferPeak.compare_exchange_weak(peak, ABytes)) {
    }
  }
};

// One open connection counted against the cap, from the session's start to the moment its
// socket is closed.
class TConnectionSlot {
 public:
  explicit TConnectionSlot(THttpServer::TImpl& AServer) : FServer(AServer) {
    FServer.ConnectionOpened();
  }
  ~TConnectionSlot() { FServer.ConnectionClosed(); }
  TConnectionSlot(const TConnectionSlot&) = delete;
  TConnectionSlot& operator=(const TConnectionSlot&) = delete;

 private:
  THttpServer::TImpl& FServer;
};

class TSession : public std::enable_shared_from_this<TSession> {
 public:
  TSession(tcp::socket&& ASocket, THttpServer::TImpl& AServer)
      : FSlot(AServer),
        FStream(std::move(ASocket)),
        FServer(AServer),
        FBuffer(AServer.Options.HeaderLimit) {
    boost::system::error_code ec;
    auto endpoint = FStream.socket().remote_endpoint(ec);
    if (!ec) FClientIp = endpoint.address().to_string();
  }
  ~TSession() {
    std::lock_guard lock(FServer.SessionsMutex);
    FServer.Sessions.erase(this);
    FServer.SessionsGone.notify_all();
  }

  void Start() {
    {
      std::lock_guard lock(FServer.SessionsMutex);
      FServer.Sessions.emplace(this, weak_from_this());
    }
    net::dispatch(FStream.get_executor(), [self = shared_from_this()] { self->Read(); });
  }

  // Called on stop once the I/O threads have stopped: a worker streaming an answer stops waiting.
  void IoStopped() {
    std::lock_guard lock(FWriteMutex);
    FWriteDone.notify_all();
  }

  // Called on stop: an idle connection is closed now, a busy one after its answer.
  void CloseIfIdle() {
    net::post(FStream.get_executor(), [self = shared_from_this()] {
      if (!self->FBusy) self->Close();
    });
  }

 private:
  // Reads the head first: its framing is checked, an Expect: 100-continue answered, before any
  // of the body is read. The buffer holds at most HeaderLimit bytes, and the head, the chunks'
  // extensions and the trailer share that much (FSectionLeft).
  void Read() {
    if (FServer.Stopping) return Close();
    FBusy = false;
    FParser.emplace();
    FParser->body_limit(FServer.Options.BodyLimit);
    FParser->header_limit(static_cast<std::uint32_t>(FServer.Options.HeaderLimit));
    FParser->on_chunk_header(FOnChunkHeader);
    FStream.expires_after(FServer.Options.ReadTimeout);
    http::async_read_header(FStream, FBuffer, *FParser,
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->OnHeader(ec, n);
                            });
  }

  void OnHeader(beast::error_code AError, std::size_t AHeadBytes) {
    FServer.NoteReadBuffer(FBuffer.capacity());
    if (AError) return Unreadable(AError);
    const auto& head = FParser->get();
    if (const int fault = FramingFault(*FParser))
      return Refuse(
          HostError(fault, fault == 501 ? "Not Implemented" : "Bad Request", RequestIdOf(head)), 11,
          false, Clock::now(), {}, head.method() == http::verb::head);
    if (FParser->is_done()) return OnRead({});
    FSectionLeft = FServer.Options.HeaderLimit - std::min(AHeadBytes, FServer.Options.HeaderLimit);
    FHeadFields = static_cast<std::size_t>(std::distance(head.begin(), head.end()));
    if (!ExpectsContinue(head)) return ReadBody();
    static const http::response<http::empty_body> kContinue{http::status::continue_, 11};
    http::async_write(FStream, kContinue,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return self->Close();
                        self->ReadBody();
                      });
  }

  void ReadBody() {
    http::async_read(
        FStream, FBuffer, *FParser,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  // A request that cannot be read whole: one beyond a limit or malformed is answered, and the
  // connection closed; any other failure (closed, reset, timed out, cancelled by Stop) closes it.
  // The refusal carries the request's own id when the parser got as far as its X-Request-Id (a
  // field it took is whole), else a new one.
  void Unreadable(beast::error_code AError) {
    const auto start = Clock::now();
    const bool head = FParser->is_header_done() && FParser->get().method() == http::verb::head;
    const auto refuse = [&](int AStatus, std::string_view AText) {
      Refuse(HostError(AStatus, AText, RequestIdOf(FParser->get())), 11, false, start, {}, head);
    };
    if (AError == http::error::body_limit) return refuse(413, "Payload Too Large");
    if (AError == http::error::header_limit || AError == http::error::buffer_overflow)
      return refuse(431, "Request Header Fields Too Large");
    if (AError.category() == http::make_error_code(http::error::bad_target).category() &&
        AError != http::error::end_of_stream && AError != http::error::partial_message)
      return refuse(400, "Bad Request");
    Close();
  }

  // The trailer fields the parser put behind the head's: counted against what the head left of
  // the limit, then dropped, so that no field reaches the handler that was not in the head.
  bool DropTrailer() {
    auto& fields = FParser->get().base();
    auto field = fields.begin();
    std::advance(field, FHeadFields);
    std::size_t bytes = 0;
    while (field != fields.end()) {
      bytes += field->name_string().size() + field->value().size() + 4;  // ": " and CRLF
      field = fields.erase(field);
    }
    return bytes <= FSectionLeft;
  }

  void OnRead(beast::error_code AError) {
    FServer.NoteReadBuffer(FBuffer.capacity());
    if (AError) return Unreadable(AError);
    const auto start = Clock::now();
    if (FParser->chunked() && !DropTrailer()) return Unreadable(http::error::header_limit);

    auto message = FParser->release();
    unsigned version = message.version();
    bool keepAlive = message.keep_alive();
    const bool head = message.method() == http::verb::head;
    auto request = std::make_shared<THttpRequest>();
    request->ClientIp = FClientIp;
    request->RequestId = RequestIdOf(message);
    if (const std::string fault = ToRequest(message, *request); !fault.empty())
      return Refuse(HostError(400, fault, request->RequestId), version, false, start,
                    request->Method, head);

    FBusy = true;
    auto* metrics = FServer.Options.Metrics.get();
    auto count = std::make_shared<TAnswerCount>(metrics, request, start);
    auto job = [self = shared_from_this(), request, version, keepAlive, head, count] {
      THttpResponse response;
      try {
        response = self->FServer.Handler(*request);
      } catch (...) {  // a handler that raises must not take the worker thread down
        response = HostError(500, "Internal Server Error", request->RequestId);
      }
      response.SetHeader(kRequestIdHeader, request->RequestId);
      if (head) {
        count->Finish(response.Status);
        return self->AnswerHead(std::move(response), version, keepAlive);
      }
      if (response.BodyStream) {
        if (Bodyless(response.Status)) {
          response.BodyStream.reset();
        } else if (version >= 11) {
          count->Status = response.Status;
          return self->Stream(response, version, keepAlive, request->RequestId);
        } else {
          WholeBody(response, request->RequestId);
        }
      }
      count->Finish(response.Status);
      if (response.BodyFile && !Bodyless(response.Status)) {
        auto file = std::make_shared<THttpResponse>(std::move(response));
        return net::post(self->FStream.get_executor(), [self, file, version, keepAlive] {
          self->Answer(std::move(*file), version, keepAlive);
        });
      }
      self->AnswerNow(std::move(response), version, keepAlive);
    };
    if (!FServer.Pool->TryPost(std::move(job))) {
      count->Drop();
      if (metrics) metrics->Refused.Add();
      auto busy = HostError(503, "Service Unavailable", request->RequestId);
      busy.SetHeader("Retry-After", std::to_string(FServer.Options.RetryAfterSeconds));
      Refuse(std::move(busy), version, keepAlive, start, request->Method, head);
    }
  }

  // An answer of the transport itself, before any route: counted without one.
  void Refuse(THttpResponse AResponse, unsigned AVersion, bool AKeepAlive, Clock::time_point AStart,
              std::string_view AMethod, bool AHead) {
    if (auto* metrics = FServer.Options.Metrics.get())
      metrics->Answered(-1, AMethod, AResponse.Status, Clock::now() - AStart);
    if (AHead) {
      FBusy = true;
      FHead.emplace(ToHeadOnly(AResponse, AVersion, AKeepAlive && !FServer.Stopping));
      return WriteHead();
    }
    Answer(std::move(AResponse), AVersion, AKeepAlive);
  }

  void Answer(THttpResponse AResponse, unsigned AVersion, bool AKeepAlive) {
    FBusy = true;
    bool keepAlive = AKeepAlive && !FServer.Stopping;
    FStream.expires_after(FServer.Options.ReadTimeout);
    if (AResponse.BodyFile && !Bodyless(AResponse.Status)) {
      FFileResponse = ToMessage<TFileBody>(AResponse, AVersion, keepAlive);
      return Write(*FFileResponse, keepAlive);
    }
    FResponse = ToMessage<http::string_body>(AResponse, AVersion, keepAlive);
    Write(FResponse, keepAlive);
  }

  // On the worker that ran the handler, for an answer whose body is in memory: the socket takes
  // what it can at once, without waiting for an I/O thread; the rest goes out from the strand. No
  // operation on the connection is pending meanwhile (FBusy keeps CloseIfIdle off it), and the
  // post to the strand orders what is done here before what is done there.
  void AnswerNow(THttpResponse AResponse, unsigned AVersion, bool AKeepAlive) {
    const bool keepAlive = AKeepAlive && !FServer.Stopping;
    FResponse = ToMessage<http::string_body>(AResponse, AVersion, keepAlive);
    FWriter.emplace(FResponse);
    if (SendNow(*FWriter))
      return net::post(FStream.get_executor(),
                       [self = shared_from_this(), keepAlive] { self->Next(keepAlive); });
    net::post(FStream.get_executor(), [self = shared_from_this(), keepAlive] {
      self->FStream.expires_after(self->FServer.Options.ReadTimeout);
      self->Write(*self->FWriter, keepAlive);
    });
  }

  // Writes what the socket takes without blocking; true when the whole answer went. A full
  // socket buffer or a failure leaves the rest to Write, which waits or reports it.
  bool SendNow(http::response_serializer<http::string_body>& AWriter) {
    const int socket = FStream.socket().native_handle();
    beast::error_code ec;
    while (!AWriter.is_done()) {
      std::array<iovec, 16> pieces{};
      std::size_t count = 0;
      AWriter.next(ec, [&](beast::error_code&, const auto& ABuffers) {
        for (auto buffer : beast::buffers_range_ref(ABuffers)) {
          if (count == pieces.size()) break;
          pieces[count++] = {const_cast<void*>(buffer.data()), buffer.size()};
        }
      });
      if (ec) return false;
      msghdr message{};
      message.msg_iov = pieces.data();
      message.msg_iovlen = count;
      const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      AWriter.consume(static_cast<std::size_t>(sent));
    }
    return true;
  }

  template <class TMessage>
  void Write(TMessage& AMessage, bool AKeepAlive) {
    http::async_write(FStream, AMessage,
                      [self = shared_from_this(), AKeepAlive](beast::error_code ec, std::size_t) {
                        self->FFileResponse.reset();  // the file is closed once sent
                        if (ec) return self->Close();
                        self->Next(AKeepAlive);
                      });
  }

  // On the worker that ran the handler, for a HEAD request: the head goes out from the strand,
  // and what the body would have been made of (a stream, a file) goes now, never read.
  void AnswerHead(THttpResponse AResponse, unsigned AVersion, bool AKeepAlive) {
    FHead.emplace(ToHeadOnly(AResponse, AVersion, AKeepAlive && !FServer.Stopping));
    AResponse = THttpResponse();
    net::post(FStream.get_executor(), [self = shared_from_this()] { self->WriteHead(); });
  }

  // Writes FHead alone, whatever its framing says of a body.
  void WriteHead() {
    FStream.expires_after(FServer.Options.ReadTimeout);
    FHeadWriter.emplace(*FHead);
    http::async_write_header(FStream, *FHeadWriter,
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                               if (ec) return self->Close();
                               self->Next(self->FHead->keep_alive());
                             });
  }

  // After an answer has gone: the next request, or the end of the connection.
  void Next(bool AKeepAlive) {
    if (!AKeepAlive) return Linger();
    Read();
  }

  // The connection ends after an answer, but the client may still be sending (a body refused
  // unread, requests behind the last one): closing on unread bytes would reset the connection and
  // could take the answer with it before the client reads it. So the sending side is shut, and
  // what still comes is read and dropped until the client closes, within LingerTimeout and
  // LingerLimit. A stop closes at once.
  void Linger() {
    if (FServer.Stopping) return Close();
    FBusy = false;
    beast::error_code ec;
    FStream.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return Close();
    FBuffer.clear();
    FLingerLeft = FServer.Options.LingerLimit;
    FStream.expires_after(FServer.Options.LingerTimeout);
    Drain();
  }

  void Drain() {
    FStream.async_read_some(FBuffer.prepare(FBuffer.max_size()),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec || n >= self->FLingerLeft) return self->Close();
                              self->FLingerLeft -= n;
                              self->Drain();
                            });
  }

  // On the worker that ran the handler: sends AResponse with a chunked body, its first chunk Body
  // and the next ones what the body stream produces, each produced while the one before is being
  // written. When the stream raises or a write fails, the stream goes at once (and with it what it
  // reads from) and the connection is closed without the last chunk.
  void Stream(THttpResponse& AResponse, unsigned AVersion, bool AKeepAlive,
              std::string_view ARequestId) {
    std::shared_ptr<IBodyStream> body = std::move(AResponse.BodyStream);
    const bool keepAlive = AKeepAlive && !FServer.Stopping;
    FChunks[0].Data = std::move(AResponse.Body);
    FChunks[0].Final = FChunks[1].Final = false;
    FHead.emplace(ToHead(AResponse, AVersion, keepAlive));
    FHeadWriter.emplace(*FHead);
    StartWrite([this](auto ADone) {
      http::async_write_header(
          FStream, *FHeadWriter,
          [this, done = std::move(ADone)](beast::error_code ec, std::size_t n) mutable {
            if (ec) return done(ec, n);
            net::async_write(FStream, FChunks[0].Buffers(), std::move(done));
          });
    });
    std::uint64_t sent = 0;
    bool more = true;
    // FChunks[current] is filled while the other one is being written.
    for (std::size_t current = 1;; current ^= 1) {
      TChunk& chunk = FChunks[current];
      if (more) {
        chunk.Data.clear();
        if (!FillChunk(*body, chunk.Data, more, ARequestId)) return BreakOff(body, true);
      }
      if (!WaitWritten()) return BreakOff(body, false);
      TChunk& written = FChunks[current ^ 1];
      sent += written.Data.size();
      body->Sent(sent);
      if (written.Final) break;
      chunk.Final = !more;
      StartWrite([this, &chunk](auto ADone) {
        net::async_write(FStream, chunk.Buffers(), std::move(ADone));
      });
    }
    body.reset();
    ReleaseChunks();
    net::post(FStream.get_executor(),
              [self = shared_from_this(), keepAlive] { self->Next(keepAlive); });
  }

  // False, the error logged, when the stream raises.
  static bool FillChunk(IBodyStream& ABody, std::string& AData, bool& AMore,
                        std::string_view ARequestId) {
    try {
      AMore = ABody.Fill(AData);
      return true;
    } catch (const std::exception& e) {
      spdlog::error("HTTP server: a streamed answer broke off: {}{}", e.what(),
                    RequestTag(ARequestId));
    } catch (...) {
      spdlog::error("HTTP server: a streamed answer broke off{}", RequestTag(ARequestId));
    }
    return false;
  }

  // The answer ends unfinished: the stream goes now, the connection once no write is pending.
  void BreakOff(std::shared_ptr<IBodyStream>& ABody, bool AWriting) {
    ABody.reset();
    if (AWriting) WaitWritten();
    ReleaseChunks();
    net::post(FStream.get_executor(), [self = shared_from_this()] { self->Close(); });
  }

  // Once no write uses them: a kept-alive connection does not hold a streamed answer's buffers.
  void ReleaseChunks() {
    for (auto& chunk : FChunks) chunk.Data = std::string();
  }

  // On the worker: runs AStart(done) on the strand, with the write time-out; WaitWritten waits
  // for done.
  template <class TStart>
  void StartWrite(TStart AStart) {
    {
      std::lock_guard lock(FWriteMutex);
      FWriting = true;
    }
    net::post(FStream.get_executor(), [self = shared_from_this(), start = std::move(AStart)] {
      self->FStream.expires_after(self->FServer.Options.ReadTimeout);
      start([self](beast::error_code ec, std::size_t) {
        {
          std::lock_guard lock(self->FWriteMutex);
          self->FWriting = false;
          self->FWriteError = ec;
        }
        self->FWriteDone.notify_all();
      });
    });
  }

  // True when the last write succeeded; false too once the I/O threads have stopped, when it
  // never will.
  bool WaitWritten() {
    std::unique_lock lock(FWriteMutex);
    FWriteDone.wait(lock, [this] { return !FWriting || FServer.IoStopped; });
    return !FWriting && !FWriteError;
  }

  void Close() {
    beast::error_code ec;
    FStream.socket().shutdown(tcp::socket::shutdown_both, ec);
    FStream.close();
  }

  TConnectionSlot FSlot;  // first member: released after the socket is closed
  beast::tcp_stream FStream;
  THttpServer::TImpl& FServer;
  beast::flat_buffer FBuffer;  // at most HeaderLimit bytes
  std::optional<http::request_parser<http::string_body>> FParser;
  // What the head left of HeaderLimit for the chunks' extensions and the trailer, and how many
  // fields it had.
  std::size_t FSectionLeft = 0;
  std::size_t FHeadFields = 0;
  std::function<void(std::uint64_t, beast::string_view, beast::error_code&)> FOnChunkHeader =
      [this](std::uint64_t, beast::string_view AExtensions, beast::error_code& AError) {
        if (AExtensions.size() > FSectionLeft)
          AError = http::error::header_limit;
        else
          FSectionLeft -= AExtensions.size();
      };
  std::size_t FLingerLeft = 0;  // bytes a lingering close still drops
  http::response<http::string_body> FResponse;
  // FResponse as AnswerNow sends it; Write goes on with what the socket did not take at once.
  std::optional<http::response_serializer<http::string_body>> FWriter;
  std::optional<http::response<TFileBody>> FFileResponse;
  // A streamed answer or the answer to a HEAD request: its head; a streamed one has two chunks,
  // one written while the other is filled.
  std::optional<http::response<http::empty_body>> FHead;
  std::optional<http::response_serializer<http::empty_body>> FHeadWriter;
  TChunk FChunks[2];
  std::mutex FWriteMutex;
  std::condition_variable FWriteDone;
  bool FWriting = false;
  beast::error_code FWriteError;
  std::string FClientIp;
  bool FBusy = false;
};

void THttpServer::TImpl::Accept() {
  Acceptor.async_accept(net::make_strand(Ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !Acceptor.is_open()) return;
    if (ec && !PassingAcceptError(ec)) return RetryAccept(ec);
    if (!ec) {
      if (AcceptFailing) spdlog::info("HTTP server: accepting connections again");
      AcceptFailing = false;
      std::make_shared<TSession>(std::move(socket), *this)->Start();
    }
    AcceptNext();
  });
}

// Only one accept is pending at a time, so the accept handlers and these run one after another.
void THttpServer::TImpl::AcceptNext() {
  {
    std::lock_guard lock(ConnectionsMutex);
    if (Connections >= Options.MaxConnections) {
      AcceptPaused = true;
      return;
    }
  }
  Accept();
}

void THttpServer::TImpl::RetryAccept(const beast::error_code& AError) {
  if (!AcceptFailing)
    spdlog::warn("HTTP server: accepting a connection failed ({}); retrying every {} ms",
                 AError.message(), kAcceptRetry.count());
  AcceptFailing = true;
  AcceptRetry.expires_after(kAcceptRetry);
  AcceptRetry.async_wait([this](beast::error_code ec) {
    if (!ec) Accept();
  });
}

void THttpServer::TImpl::ConnectionOpened() {
  std::lock_guard lock(ConnectionsMutex);
  ++Connections;
}

void THttpServer::TImpl::ConnectionClosed() {
  {
    std::lock_guard lock(ConnectionsMutex);
    --Connections;
    if (!AcceptPaused || Stopping) return;
    AcceptPaused = false;
  }
  net::post(Ioc, [this] { Accept(); });
}

namespace {

// Runs ACall on each open session, outside the sessions' lock.
template <class TCall>
void ForEachSession(THttpServer::TImpl& AServer, TCall ACall) {
  std::vector<std::shared_ptr<TSession>> sessions;
  {
    std::lock_guard lock(AServer.SessionsMutex);
    for (auto& [raw, weak] : AServer.Sessions)
      if (auto session = weak.lock()) sessions.push_back(std::move(session));
  }
  for (auto& session : sessions) ACall(*session);
}

}  // namespace

THttpServer::THttpServer(TServerOptions AOptions, TRequestHandler AHandler)
    : FImpl(std::make_unique<TImpl>(std::move(AOptions), std::move(AHandler))) {}

THttpServer::~THttpServer() {
  Stop();
}

void THttpServer::Start() {
  auto& s = *FImpl;
  if (s.Started) return;
  RaiseDescriptorLimit();
  tcp::endpoint endpoint(net::ip::make_address(s.Options.Address), s.Options.Port);
  s.Acceptor.open(endpoint.protocol());
  s.Acceptor.set_option(net::socket_base::reuse_address(true));
  s.Acceptor.bind(endpoint);
  s.Acceptor.listen(net::socket_base::max_listen_connections);
  s.Pool = std::make_unique<TWorkerPool>(s.Options.Threads, s.Options.QueueLimit);
  if (s.Options.Metrics)
    s.Options.Metrics->QueueDepth = [pool = s.Pool.get()] { return pool->Queued(); };
  s.Accept();
  for (int i = 0; i < std::max(1, s.Options.IoThreads); ++i)
    s.IoThreads.emplace_back([&s] { s.Ioc.run(); });
  s.Started = true;
}

std::size_t THttpServer::ReadBufferPeak() const {
  return FImpl->ReadBufferPeak;
}

unsigned short THttpServer::Port() const {
  boost::system::error_code ec;
  auto endpoint = FImpl->Acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

void THttpServer::Stop() {
  auto& s = *FImpl;
  if (!s.Started || s.Stopped) return;
  s.Stopped = true;
  s.Stopping = true;
  auto deadline = Clock::now() + s.Options.StopTimeout;
  net::post(s.Ioc, [&s] {
    boost::system::error_code ec;
    s.Acceptor.close(ec);
  });
  ForEachSession(s, [](TSession& ASession) { ASession.CloseIfIdle(); });
  // Running and queued requests finish and their answers go out, within the deadline; what still
  // runs then is cancelled and its error answer gets as long again.
  if (!s.Pool->WaitIdle(deadline) && s.Options.CancelRunning) {
    s.Options.CancelRunning();
    deadline = Clock::now() + s.Options.StopTimeout;
    s.Pool->WaitIdle(deadline);
  }
  {
    std::unique_lock lock(s.SessionsMutex);
    s.SessionsGone.wait_until(lock, deadline, [&s] { return s.Sessions.empty(); });
  }
  s.Work.reset();
  s.Ioc.stop();
  for (auto& t : s.IoThreads) t.join();
  s.IoStopped = true;
  ForEachSession(s, [](TSession& ASession) { ASession.IoStopped(); });
  s.Pool->Stop();
  if (s.Options.Metrics) s.Options.Metrics->QueueDepth = nullptr;
}

}  // namespace vorn::platform

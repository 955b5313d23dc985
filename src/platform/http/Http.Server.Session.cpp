#include "Http.Server.Session.h"

#include "Http.RequestId.h"
#include "Http.Server.AnswerCount.h"
#include "Http.Server.Chunk.h"
#include "Http.Server.Connections.h"
#include "Http.Server.FileBody.h"
#include "Http.Server.Messages.h"

#include <spdlog/spdlog.h>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::platform {

namespace http = boost::beast::http;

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
    const auto refuse = [&](int AStatus, const char* AText) {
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
        response = HostError(request->RequestId);
      }
      response.SetHeader(kRequestIdHeader, request->RequestId);
      if (head) {
        count->Finish(response.Status);
        self->FServer.Pool->Finishing();
        return self->AnswerHead(std::move(response), version, keepAlive);
      }
      if (response.BodyStream) {
        if (BodylessStatus(response.Status)) {
          response.BodyStream.reset();
        } else if (version >= 11) {
          count->Status = response.Status;
          return self->Stream(response, version, keepAlive, request->RequestId);
        } else {
          WholeBody(response, request->RequestId);
        }
      }
      count->Finish(response.Status);
      self->FServer.Pool->Finishing();
      if (response.BodyFile && !BodylessStatus(response.Status)) {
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
    if (AResponse.BodyFile && !BodylessStatus(AResponse.Status)) {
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

void StartSession(tcp::socket&& ASocket, THttpServer::TImpl& AServer) {
  std::make_shared<TSession>(std::move(ASocket), AServer)->Start();
}

void CloseIdleSessions(THttpServer::TImpl& AServer) {
  ForEachSession(AServer, [](TSession& ASession) { ASession.CloseIfIdle(); });
}

void EndStreamingWaits(THttpServer::TImpl& AServer) {
  ForEachSession(AServer, [](TSession& ASession) { ASession.IoStopped(); });
}

}  // namespace vorn::platform

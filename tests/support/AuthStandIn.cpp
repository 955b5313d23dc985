/*
 * Runs a small HTTP server on one io thread, while the tests steer it and read its records from
 * their own threads. Each connection gets a coroutine that reads a request, records it, and then
 * picks a streamed answer, a built-in one, a route or a 404, in that order. Sockets and the
 * acceptor belong to the io thread, so Down, Up and the destructor post their work there and wait
 * for it. Answers, records and counters are shared between the threads under one mutex, which is
 * not held across a suspension or while a route handler runs.
 */
#include "AuthStandIn.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace vorn::test {
namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// The sizes are compared first because std::equal reads as many characters of B as A has. The
// casts matter too: std::tolower is undefined for negative char values.
bool IEquals(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The first header with that name wins. An absent header and an empty one both give "", so use
// HasHeader to tell them apart.
std::string TStandInRequest::Header(std::string_view AName) const {
  for (const auto& [name, value] : Headers)
    if (IEquals(name, AName)) return value;
  return {};
}

bool TStandInRequest::HasHeader(std::string_view AName) const {
  return std::any_of(Headers.begin(), Headers.end(),
                     [&](const auto& h) { return IEquals(h.first, AName); });
}

struct TAuthStandIn::TImpl {
  asio::io_context Io;
  // Built from Io, so it must be declared after it.
  tcp::acceptor Acceptor{Io};
  // Filled in by the first Listen with the port the system picked. Up listens on the same number
  // again, so a URL handed out before Down stays valid.
  unsigned short PortNumber = 0;
  // Weak, because the Serve coroutine owns its socket: a finished connection frees it at once, and
  // its expired entry stays here until CloseAll.
  std::list<std::weak_ptr<tcp::socket>> Open;  // touched on the io thread only
  std::thread Worker;

  mutable std::mutex Lock;  // guards everything below
  TStandInAnswer Authorize;
  std::string LoginKey = "login-key";
  std::string AccessToken = "access-token";
  std::map<std::string, std::function<TStandInAnswer(const TStandInRequest&)>> Routes;
  struct TStreamed {
    int Status = 200;
    std::uint64_t Bytes = 0;
    bool Chunked = false;
  };
  std::map<std::string, TStreamed> Streamed;
  // Counts body bytes only, not headers or chunk framing. ClearRecords leaves it alone, so a test
  // that needs a difference must take the value beforehand.
  std::uint64_t StreamedSent = 0;
  int StreamsRunning = 0;  // streamed answers still being written
  std::vector<TStandInRequest> Received;
  int Accepted = 0;

  // With APort 0 the system picks a free port, which can be read back only after the bind. The
  // reuse option lets Up bind the same port while old connections still linger in TIME_WAIT.
  void Listen(unsigned short APort) {
    tcp::endpoint at(asio::ip::make_address("127.0.0.1"), APort);
    Acceptor.open(at.protocol());
    Acceptor.set_option(asio::socket_base::reuse_address(true));
    Acceptor.bind(at);
    Acceptor.listen();
    PortNumber = Acceptor.local_endpoint().port();
    asio::co_spawn(Io, AcceptLoop(), asio::detached);
  }

  // Closing the acceptor makes the pending accept throw, which ends this loop; the next Listen
  // spawns a new one.
  asio::awaitable<void> AcceptLoop() {
    try {
      for (;;) {
        auto socket =
            std::make_shared<tcp::socket>(co_await Acceptor.async_accept(asio::use_awaitable));
        {
          std::lock_guard guard(Lock);
          ++Accepted;
        }
        Open.push_back(socket);
        // A coroutine per connection, so a delayed or streamed answer on one does not hold up
        // accepting or serving the others. The shared pointer passed in keeps the socket alive.
        asio::co_spawn(Io, Serve(socket), asio::detached);
      }
    } catch (const std::exception&) {
      // the acceptor was closed (Down, destruction)
    }
  }

  // Counts a streamed answer from its first byte until its writing ends, however it ends.
  struct TRunningStream {
    // The count goes down in the destructor, so a write that throws because the client left is
    // counted off too.
    TImpl& Impl;
    explicit TRunningStream(TImpl& AImpl) : Impl(AImpl) {
      std::lock_guard guard(Impl.Lock);
      ++Impl.StreamsRunning;
    }
    ~TRunningStream() {
      std::lock_guard guard(Impl.Lock);
      --Impl.StreamsRunning;
    }
  };

  asio::awaitable<void> Serve(std::shared_ptr<tcp::socket> ASocket) {
    try {
      // Lives as long as the connection: one read may already take in bytes of the next request,
      // and they must be there for the next round.
      boost::beast::flat_buffer buffer;
      for (;;) {
        http::request<http::string_body> request;
        co_await http::async_read(*ASocket, buffer, request, asio::use_awaitable);
        TStandInRequest seen = Record(request);
        // Looked up before AnswerFor, so a streamed path takes precedence over the built-in calls
        // and over a route of the same path.
        if (const auto streamed = StreamedFor(seen.Path)) {
          TRunningStream running(*this);
          co_await Stream(*ASocket, *streamed, request.version(), request.keep_alive());
          if (!request.keep_alive()) break;
          continue;
        }
        TStandInAnswer answer = AnswerFor(seen);
        if (answer.DelayMs > 0) {
          // Suspends this connection only; the io thread goes on serving the others meanwhile.
          // Closing the socket does not cut the wait short, but the write after it then fails.
          asio::steady_timer timer(Io, std::chrono::milliseconds(answer.DelayMs));
          co_await timer.async_wait(asio::use_awaitable);
        }
        http::response<http::string_body> response{static_cast<http::status>(answer.Status),
                                                   request.version()};
        if (!answer.Reason.empty()) response.reason(answer.Reason);
        if (!answer.ContentType.empty())
          response.set(http::field::content_type, answer.ContentType);
        // Set after the content type, so a Content-Type among these headers replaces it. Of
        // several headers with the same name, only the last is sent.
        for (const auto& [name, value] : answer.Headers) response.set(name, value);
        response.body() = answer.Body;
        response.keep_alive(request.keep_alive());
        // Derives the Content-Length from the body, so the body must be in place by now.
        response.prepare_payload();
        co_await http::async_write(*ASocket, response, asio::use_awaitable);
        if (!request.keep_alive()) break;
      }
    } catch (const std::exception&) {
      // the peer went away, or Down closed the socket
    }
    // CloseAll may have closed the socket already; with an error code the call reports trouble
    // instead of throwing.
    boost::system::error_code ignored;
    ASocket->close(ignored);
  }

  // Returns a copy, so the lock is free before the long writing starts and a later RouteStreamed
  // does not change an answer under way.
  std::optional<TStreamed> StreamedFor(const std::string& APath) const {
    std::lock_guard guard(Lock);
    const auto it = Streamed.find(APath);
    if (it == Streamed.end()) return std::nullopt;
    return it->second;
  }

  // The header, then the body in pieces of one buffer that is written again and again.
  asio::awaitable<void> Stream(tcp::socket& ASocket, const TStreamed& AAnswer, unsigned AVersion,
                               bool AKeepAlive) {
    http::response<http::empty_body> header{static_cast<http::status>(AAnswer.Status), AVersion};
    header.set(http::field::content_type, "text/plain");
    if (AAnswer.Chunked)
      header.chunked(true);
    else
      header.content_length(AAnswer.Bytes);
    header.keep_alive(AKeepAlive);
    // The message type has an empty body, so only the header goes out through the serializer; the
    // loop below writes the body bytes itself.
    http::response_serializer<http::empty_body> serializer{header};
    co_await http::async_write_header(ASocket, serializer, asio::use_awaitable);
    static const std::string piece(64 * 1024, 'x');
    // 150000 bytes go out as 65536, 65536 and 18928. With 0 bytes the loop is skipped, and a
    // chunked answer consists of the closing chunk alone.
    for (std::uint64_t left = AAnswer.Bytes; left > 0;) {
      const std::size_t size =
          static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
      const auto bytes = asio::buffer(piece.data(), size);
      if (AAnswer.Chunked)
        co_await asio::async_write(ASocket, http::make_chunk(bytes), asio::use_awaitable);
      else
        co_await asio::async_write(ASocket, bytes, asio::use_awaitable);
      left -= size;
      // Taken after the write and released at the end of the round. Held over the next co_await,
      // it would block the io thread as soon as another coroutine wanted it.
      std::lock_guard guard(Lock);
      StreamedSent += size;
    }
    if (AAnswer.Chunked)
      co_await asio::async_write(ASocket, http::make_chunk_last(), asio::use_awaitable);
  }

  // Runs before the answer is chosen, so a client that has its answer can rely on its request
  // being in Requests.
  TStandInRequest Record(const http::request<http::string_body>& ARequest) {
    TStandInRequest seen;
    seen.Method = std::string(ARequest.method_string());
    seen.Target = std::string(ARequest.target());
    for (const auto& field : ARequest)
      seen.Headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    seen.Body = ARequest.body();
    // For "/a%20b?x=1%2B2" Path is "/a%20b" and Query holds x with "1+2". A target that is not in
    // this form becomes the Path whole, with Query left empty.
    auto url = boost::urls::parse_origin_form(seen.Target);
    if (url) {
      seen.Path = std::string(url->encoded_path());
      for (const auto& param : url->params()) seen.Query.emplace_back(param.key, param.value);
    } else {
      seen.Path = seen.Target;
    }
    std::lock_guard guard(Lock);
    Received.push_back(seen);
    return seen;
  }

  // The two built-in paths return before Routes is searched, so a Route set for either of them is
  // not consulted.
  TStandInAnswer AnswerFor(const TStandInRequest& ARequest) {
    std::unique_lock guard(Lock);
    if (ARequest.Path == "/api/auth/authorize") return Authorize;
    if (ARequest.Path == "/api/auth/login") {
      TStandInAnswer answer;
      // The whole Authorization value must equal the key, case included; no scheme prefix is
      // stripped.
      if (ARequest.Header("Authorization") != LoginKey || ARequest.Header("x-system") != "ZUZ") {
        answer.Status = 401;
        answer.ContentType = "application/json";
        answer.Body = R"({"error":"login refused"})";
        return answer;
      }
      answer.Status = 200;
      answer.ContentType = "application/json";
      answer.Body = boost::json::serialize(boost::json::object{{"access", AccessToken}});
      return answer;
    }
    if (auto it = Routes.find(ARequest.Path); it != Routes.end()) {
      // Called outside the lock: a route may take its time, and the records stay readable.
      const auto route = it->second;
      // The handler was copied first, since Route may replace the entry while it runs. Unlocked,
      // it may also call methods that take the lock, such as Requests.
      guard.unlock();
      return route(ARequest);
    }
    TStandInAnswer missing;
    missing.Status = 404;
    missing.ContentType = "text/plain";
    missing.Body = "no such path in the stand-in";
    return missing;
  }

  // Runs AWork on the io thread and waits for it.
  void OnIoThread(std::function<void()> AWork) {
    // Must not be called from the io thread itself, for instance from a route handler: it would
    // wait for work that only that thread can run. The wait also keeps the captured references
    // valid.
    std::promise<void> done;
    asio::post(Io, [&] {
      AWork();
      done.set_value();
    });
    done.get_future().wait();
  }

  // Closing aborts the pending reads and writes, so their Serve coroutines end by exception. A
  // second call finds nothing left to close, so the destructor can follow a Down.
  void CloseAll() {
    boost::system::error_code ignored;
    Acceptor.close(ignored);
    for (auto& weak : Open)
      if (auto socket = weak.lock()) {
        socket->shutdown(tcp::socket::shutdown_both, ignored);
        socket->close(ignored);
      }
    Open.clear();
  }
};

TAuthStandIn::TAuthStandIn() : FImpl(std::make_unique<TImpl>()) {
  // Listening starts before the thread does: the port is known when the constructor returns, and
  // early connections wait in the backlog.
  FImpl->Listen(0);
  FImpl->Worker = std::thread([this] {
    // Without the guard, run() would return once Down leaves nothing pending, and the work posted
    // by Up would never run.
    auto guard = asio::make_work_guard(FImpl->Io);
    FImpl->Io.run();
  });
}

TAuthStandIn::~TAuthStandIn() {
  FImpl->OnIoThread([this] { FImpl->CloseAll(); });
  // The work guard keeps run() going, so it must be stopped before the join.
  FImpl->Io.stop();
  FImpl->Worker.join();
}

unsigned short TAuthStandIn::Port() const {
  return FImpl->PortNumber;
}

std::string TAuthStandIn::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(Port()) + "/";
}

std::string TAuthStandIn::AuthUrl() const {
  return BaseUrl() + "api/auth/";
}

void TAuthStandIn::Confirm() {
  AnswerAuthorize(TStandInAnswer{});
}

void TAuthStandIn::Refuse() {
  TStandInAnswer answer;
  answer.Status = 401;
  answer.ContentType = "application/json";
  answer.Body = R"({"error":"token refused"})";
  AnswerAuthorize(answer);
}

void TAuthStandIn::AnswerOk(std::string ABody, std::string AContentType) {
  TStandInAnswer answer;
  answer.Status = 200;
  answer.Body = std::move(ABody);
  answer.ContentType = std::move(AContentType);
  AnswerAuthorize(answer);
}

void TAuthStandIn::AnswerAuthorize(TStandInAnswer AAnswer) {
  std::lock_guard guard(FImpl->Lock);
  FImpl->Authorize = std::move(AAnswer);
}

void TAuthStandIn::SetLogin(std::string AKey, std::string AAccessToken) {
  std::lock_guard guard(FImpl->Lock);
  FImpl->LoginKey = std::move(AKey);
  FImpl->AccessToken = std::move(AAccessToken);
}

void TAuthStandIn::Route(std::string APath,
                         std::function<TStandInAnswer(const TStandInRequest&)> AHandler) {
  std::lock_guard guard(FImpl->Lock);
  FImpl->Routes[std::move(APath)] = std::move(AHandler);
}

void TAuthStandIn::RouteStreamed(std::string APath, int AStatus, std::uint64_t ABytes,
                                 bool AChunked) {
  std::lock_guard guard(FImpl->Lock);
  FImpl->Streamed[std::move(APath)] = {AStatus, ABytes, AChunked};
}

std::uint64_t TAuthStandIn::StreamedBytesSent() const {
  std::lock_guard guard(FImpl->Lock);
  return FImpl->StreamedSent;
}

// Looks at least once, even with a zero AWithin, and sleeps without the lock so that a stream can
// count itself off. A stream that has not begun yet is not waited for.
bool TAuthStandIn::StreamsFinished(std::chrono::milliseconds AWithin) const {
  const auto until = std::chrono::steady_clock::now() + AWithin;
  for (;;) {
    {
      std::lock_guard guard(FImpl->Lock);
      if (FImpl->StreamsRunning == 0) return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TAuthStandIn::Down() {
  FImpl->OnIoThread([this] { FImpl->CloseAll(); });
}

void TAuthStandIn::Up() {
  FImpl->OnIoThread([this] {
    if (!FImpl->Acceptor.is_open()) FImpl->Listen(FImpl->PortNumber);
  });
}

std::vector<TStandInRequest> TAuthStandIn::Requests() const {
  std::lock_guard guard(FImpl->Lock);
  return FImpl->Received;
}

std::vector<TStandInRequest> TAuthStandIn::Requests(std::string_view APath) const {
  std::lock_guard guard(FImpl->Lock);
  std::vector<TStandInRequest> found;
  for (const auto& r : FImpl->Received)
    if (r.Path == APath) found.push_back(r);
  return found;
}

int TAuthStandIn::ConnectionsAccepted() const {
  std::lock_guard guard(FImpl->Lock);
  return FImpl->Accepted;
}

// Only the requests and the connection count are cleared; configured answers and routes stay.
void TAuthStandIn::ClearRecords() {
  std::lock_guard guard(FImpl->Lock);
  FImpl->Received.clear();
  FImpl->Accepted = 0;
}

}  // namespace vorn::test

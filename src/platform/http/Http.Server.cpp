#include "Http.Server.h"

#include "Http.Server.Impl.h"
#include "Http.Server.Session.h"

#include <spdlog/spdlog.h>
#include <boost/asio/strand.hpp>

#include <sys/resource.h>

#include <algorithm>

namespace vorn::platform {
namespace {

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

}  // namespace

void THttpServer::TImpl::Accept() {
  Acceptor.async_accept(net::make_strand(Ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !Acceptor.is_open()) return;
    if (ec && !PassingAcceptError(ec)) return RetryAccept(ec);
    if (!ec) {
      if (AcceptFailing) spdlog::info("HTTP server: accepting connections again");
      AcceptFailing = false;
      StartSession(std::move(socket), *this);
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
  CloseIdleSessions(s);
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
  EndStreamingWaits(s);
  s.Pool->Stop();
  if (s.Options.Metrics) s.Options.Metrics->QueueDepth = nullptr;
}

}  // namespace vorn::platform

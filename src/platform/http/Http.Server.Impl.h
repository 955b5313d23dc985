#pragma once
// The transport's state, shared by the server, its connections and their sessions; known only to
// the Http.Server files.

#include "Http.Server.Workers.h"
#include "Http.Server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vorn::platform {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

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

}  // namespace vorn::platform

#pragma once
// The HTTP/1.1 transport: accepts connections on a couple of I/O threads, reads requests with
// size limits and time-outs, and runs each request on a fixed pool of worker threads so that
// blocking work in handlers never stalls socket I/O. Every answer, its own refusals included,
// carries the request's X-Request-Id (Http.RequestId.h). Beast stays inside the Http.Server files.

#include "Http.Metrics.h"
#include "Http.Types.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace vorn::platform {

struct TServerOptions {
  std::string Address = "0.0.0.0";
  unsigned short Port = 9000;  // 0 picks a free port (see THttpServer::Port)
  int Threads = 32;            // request workers: at most this many requests run at once
  int IoThreads = 2;
  std::size_t QueueLimit = 256;         // requests waiting for a worker; beyond it: 503
  std::size_t BodyLimit = 1024 * 1024;  // beyond it: 413
  // The request's head, the extensions of its chunks and its trailer together; beyond it: 431.
  // It also bounds a connection's read buffer.
  std::size_t HeaderLimit = 16 * 1024;
  // Time a client has to send a whole request (also the idle time of a kept-alive connection)
  // and to take an answer.
  std::chrono::milliseconds ReadTimeout{15000};
  // How long Stop waits for running requests, and again after cancelling them.
  std::chrono::milliseconds StopTimeout{10000};
  // Called when requests still run at the stop deadline: cancels their blocking work (database
  // operations), so that their handlers raise and answer.
  std::function<void()> CancelRunning;
  int RetryAfterSeconds = 1;  // Retry-After of the 503 answer
  // After an answer that ends the connection, what the client still sends (a refused body it sends
  // before reading) is read and dropped until it closes, for this long and this many bytes at most.
  std::chrono::milliseconds LingerTimeout{10000};
  std::size_t LingerLimit = 64 * 1024 * 1024;
  // Open connections at most; at the cap new connections wait in the listen queue until one
  // closes.
  std::size_t MaxConnections = 1024;
  // Where answers, requests in flight and the queue are counted; none: nothing is counted.
  std::shared_ptr<THttpMetrics> Metrics;
};

using TRequestHandler = std::function<THttpResponse(THttpRequest&)>;

class THttpServer {
 public:
  // AHandler must not raise (TRouter::Handle does not).
  THttpServer(TServerOptions AOptions, TRequestHandler AHandler);
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  // Raises the process's soft descriptor limit to its hard one, binds, listens and starts the
  // threads; an address in use or invalid raises.
  void Start();
  unsigned short Port() const;
  // The most bytes a connection's read buffer has held since the start: what reading requests
  // costs beside their bodies, whatever their heads, chunk lines and trailers hold.
  std::size_t ReadBufferPeak() const;
  // Stops accepting, closes idle connections, lets running and queued requests finish (for at
  // most StopTimeout), cancels what still runs and gives it StopTimeout again, then stops the
  // threads. A handler stuck in work nothing cancels (outbound calls end at their own time-outs)
  // still holds the last step up. Idempotent.
  void Stop();

  struct TImpl;  // the transport's state (Http.Server.Impl.h)

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace vorn::platform

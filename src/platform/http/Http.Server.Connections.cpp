/*
 * Counts open connections and resumes accepting when one closes after a pause.
 */
#include "Http.Server.Connections.h"

#include <boost/asio/post.hpp>

namespace vorn::platform {

void THttpServer::TImpl::ConnectionOpened() {
  std::lock_guard lock(ConnectionsMutex);
  ++Connections;
}

void THttpServer::TImpl::ConnectionClosed() {
  {
    std::lock_guard lock(ConnectionsMutex);
    --Connections;
    if (!AcceptPaused || Stopping) return;
    // Cleared under the lock, so only one of several closing connections posts Accept for a pause.
    AcceptPaused = false;
  }
  net::post(Ioc, [this] { Accept(); });
}

}  // namespace vorn::platform

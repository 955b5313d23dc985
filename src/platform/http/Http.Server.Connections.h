#pragma once
// Open connections counted against the server's cap (TServerOptions::MaxConnections).

#include "Http.Server.Impl.h"

namespace vorn::platform {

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

}  // namespace vorn::platform

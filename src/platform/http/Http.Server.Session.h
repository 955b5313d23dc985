#pragma once
// One connection's session: reads its requests with the limits and time-outs, runs each on a
// worker and writes its answer (in memory, a file, or streamed in chunks), then reads the next one
// or ends the connection.

#include "Http.Server.Impl.h"

namespace vorn::platform {

// Serves the connection ASocket just accepted until it ends.
void StartSession(tcp::socket&& ASocket, THttpServer::TImpl& AServer);

// On stop: idle connections are closed now, busy ones after their answer.
void CloseIdleSessions(THttpServer::TImpl& AServer);
// On stop, once the I/O threads have stopped: workers streaming an answer stop waiting for
// writes that will never end.
void EndStreamingWaits(THttpServer::TImpl& AServer);

}  // namespace vorn::platform

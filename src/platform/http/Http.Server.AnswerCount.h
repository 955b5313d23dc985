#pragma once
// The transport's count of the requests in flight and of the answers, by route and status.

#include "Http.Metrics.h"
#include "Http.Types.h"

#include <chrono>
#include <memory>

namespace vorn::platform {

// Counts one request in flight from its reading to its answer: an answer in memory is counted
// before it is sent (a client that has it finds it counted), a streamed one once its last piece
// has gone (when the count goes, with the status set when the handler returned).
class TAnswerCount {
 public:
  TAnswerCount(THttpMetrics* AMetrics, std::shared_ptr<const THttpRequest> ARequest,
               std::chrono::steady_clock::time_point AStart)
      : FMetrics(AMetrics), FRequest(std::move(ARequest)), FStart(AStart) {
    if (FMetrics) FMetrics->InFlight.Add(1);
  }
  ~TAnswerCount() { Finish(Status); }
  // Counts the answer now; later calls and the destructor do nothing.
  void Finish(int AStatus) {
    if (!FMetrics) return;
    if (AStatus != 0)
      FMetrics->Answered(FRequest->Route, FRequest->Method, AStatus,
                         std::chrono::steady_clock::now() - FStart);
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
  std::chrono::steady_clock::time_point FStart;
};

}  // namespace vorn::platform

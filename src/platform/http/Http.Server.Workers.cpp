#include "Http.Server.Workers.h"

namespace vorn::platform {

namespace {
thread_local bool tFinishing = false;  // the job of this worker thread called Finishing
}  // namespace

TWorkerPool::TWorkerPool(int AThreads, std::size_t AQueueLimit)
    : FQueueLimit(AQueueLimit), FFree(static_cast<std::size_t>(AThreads)) {
  for (int i = 0; i < AThreads; ++i) FThreads.emplace_back([this] { Run(); });
}

bool TWorkerPool::TryPost(std::function<void()> AJob) {
  bool idle = false;
  {
    std::lock_guard lock(FMutex);
    if (FStopped || FQueue.size() >= FQueueLimit + FFree) return false;
    FQueue.push_back(std::move(AJob));
    ++FPending;
    idle = FIdle > 0;
  }
  // Outside the lock, so that the woken thread does not block on it at once; when no thread
  // waits, a busy one takes the job when it is done.
  if (idle) FWake.notify_one();
  return true;
}

void TWorkerPool::Finishing() {
  if (tFinishing) return;
  std::lock_guard lock(FMutex);
  tFinishing = true;
  ++FFree;
}

std::size_t TWorkerPool::Queued() {
  std::lock_guard lock(FMutex);
  return FQueue.size();
}

bool TWorkerPool::WaitIdle(std::chrono::steady_clock::time_point ADeadline) {
  std::unique_lock lock(FMutex);
  return FDone.wait_until(lock, ADeadline, [this] { return FPending == 0; });
}

void TWorkerPool::Stop() {
  {
    std::lock_guard lock(FMutex);
    FStopped = true;
    FQueue.clear();
  }
  FWake.notify_all();
  for (auto& t : FThreads)
    if (t.joinable()) t.join();
}

void TWorkerPool::Run() {
  std::unique_lock lock(FMutex);
  for (;;) {
    ++FIdle;
    FWake.wait(lock, [this] { return FStopped || !FQueue.empty(); });
    --FIdle;
    if (FStopped) return;
    auto job = std::move(FQueue.front());
    FQueue.pop_front();
    --FFree;
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    if (tFinishing)
      tFinishing = false;
    else
      ++FFree;
    if (--FPending == 0) FDone.notify_all();
  }
}

}  // namespace vorn::platform

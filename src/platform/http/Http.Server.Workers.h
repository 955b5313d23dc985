#pragma once
// The transport's request workers: fixed threads taking jobs from a bounded queue, so that
// blocking work in handlers never stalls socket I/O.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn::platform {

// Fixed threads taking jobs from a bounded queue. Pending counts queued and running jobs.
class TWorkerPool {
 public:
  TWorkerPool(int AThreads, std::size_t AQueueLimit);
  ~TWorkerPool() { Stop(); }
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // False, the job dropped, when the queue is full or the pool stopped.
  bool TryPost(std::function<void()> AJob);
  // Called by a running job about to send its answer: its thread counts as free from now on, so
  // that a client that sends its next request as soon as it has the answer finds room for it (the
  // job is taken once this one returns).
  void Finishing();
  // Jobs waiting for a thread.
  std::size_t Queued();
  // True once no job is queued or running; false at ADeadline.
  bool WaitIdle(std::chrono::steady_clock::time_point ADeadline);
  // Lets running jobs finish, drops queued ones, joins the threads.
  void Stop();

 private:
  void Run();

  std::size_t FQueueLimit;
  std::mutex FMutex;
  std::condition_variable FWake, FDone;
  std::deque<std::function<void()>> FQueue;
  std::size_t FPending = 0;
  std::size_t FIdle = 0;  // threads waiting for a job
  // Threads that will take the next job: not running one, or running one that called Finishing.
  std::size_t FFree = 0;
  bool FStopped = false;
  std::vector<std::thread> FThreads;
};

}  // namespace vorn::platform

#pragma once
// An interval timer that needs no message loop: a thread of its own calls the handler every
// Interval milliseconds while the timer is enabled, measuring from the start of one call to the
// start of the next. The first call comes one full interval after the timer is enabled, or at once
// when the timer was started so. An error the handler raises is swallowed: it neither ends the
// thread nor skips later calls. No thread runs before Start.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vorn {

class TTimer {
 public:
  using TTimerProc = std::function<void(TTimer& ASender)>;
  enum class TFirstCall { AfterInterval, AtOnce };

  // Disabled, with an interval of 1000 ms, and no thread yet.
  TTimer() = default;
  // Disables the timer, stops the thread and waits for it; a call in progress finishes first.
  // Must not run on the timer's own thread.
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  // Any thread may read or write these. Disabling abandons the interval being waited out, so
  // enabling again starts a full interval (less the last call's length).
  bool Enabled() const;
  TTimer& Enabled(bool AEnabled);
  // Takes effect at the next wait.
  std::int32_t Interval() const;
  TTimer& Interval(std::int32_t AMilliseconds);
  TTimer& OnTimerEvent(TTimerProc AProc);

  // Starts the thread that makes the calls; a second Start does nothing. With AtOnce, the first
  // call comes as soon as the timer is enabled with a handler, without waiting out an interval.
  // Raises std::system_error when no thread can be started.
  void Start(TFirstCall AFirstCall = TFirstCall::AfterInterval);

  // How long to wait before the next call when the last one took ALastCall: the rest of the
  // interval, or nothing when the call took longer.
  static std::chrono::milliseconds NextWait(std::chrono::milliseconds AInterval,
                                            std::chrono::milliseconds ALastCall);

 private:
  void Execute(TFirstCall AFirstCall);

  mutable std::mutex FLock;
  std::condition_variable FChanged;
  bool FCancelFlag = false;
  bool FTimerEnabledFlag = false;
  // Counts the disablings, so that a wait notices one even when the timer is enabled again
  // before the waiting thread wakes.
  std::uint64_t FDisablings = 0;
  TTimerProc FTimerProc;
  std::int32_t FInterval = 1000;
  std::thread FThread;
};

}  // namespace vorn

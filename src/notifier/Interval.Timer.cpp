/*
 * Calls a handler repeatedly on one background thread, so its calls never overlap. The setters
 * change the state under FLock, and Execute waits on FChanged until the timer is enabled and has a
 * handler. It then sleeps for the interval less the last call's duration and calls a copy of the
 * handler with the lock released, so the handler may itself use the setters.
 */
#include "Interval.Timer.h"

#include <utility>

namespace vorn {

using std::chrono::milliseconds;

// Waits for a handler call in progress, so the handler must not destroy its own timer: a thread
// cannot join itself.
TTimer::~TTimer() {
  {
    std::lock_guard guard(FLock);
    FTimerEnabledFlag = false;
    FCancelFlag = true;
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TTimer::Start(TFirstCall AFirstCall) {
  if (FThread.joinable()) return;
  FThread = std::thread([this, AFirstCall] { Execute(AFirstCall); });
}

bool TTimer::Enabled() const {
  std::lock_guard guard(FLock);
  return FTimerEnabledFlag;
}

TTimer& TTimer::Enabled(bool AEnabled) {
  {
    std::lock_guard guard(FLock);
    FTimerEnabledFlag = AEnabled;
    // Counted so that disabling and enabling again before the sleeping thread wakes still cuts its
    // wait short.
    if (!AEnabled) ++FDisablings;
  }
  FChanged.notify_all();
  return *this;
}

std::int32_t TTimer::Interval() const {
  std::lock_guard guard(FLock);
  return FInterval;
}

TTimer& TTimer::Interval(std::int32_t AMilliseconds) {
  std::lock_guard guard(FLock);
  // Wakes nobody: a wait already running keeps its old length.
  FInterval = AMilliseconds;
  return *this;
}

TTimer& TTimer::OnTimerEvent(TTimerProc AProc) {
  {
    std::lock_guard guard(FLock);
    FTimerProc = std::move(AProc);
  }
  FChanged.notify_all();
  return *this;
}

// An interval of 1000 ms after a 300 ms call gives 700 ms, keeping the starts about 1000 ms apart;
// a call of 1000 ms or more gives 0.
milliseconds TTimer::NextWait(milliseconds AInterval, milliseconds ALastCall) {
  return AInterval > ALastCall ? AInterval - ALastCall : milliseconds(0);
}

void TTimer::Execute(TFirstCall AFirstCall) {
  milliseconds duration(0);
  bool atOnce = AFirstCall == TFirstCall::AtOnce;
  std::unique_lock lock(FLock);
  while (!FCancelFlag) {
    // Sleeps while disabled or without a handler; only cancelling or a usable timer wakes it.
    FChanged.wait(lock, [&] { return FCancelFlag || (FTimerEnabledFlag && FTimerProc); });
    if (FCancelFlag) break;
    const milliseconds wait = std::exchange(atOnce, false)
                                  ? milliseconds(0)
                                  : NextWait(milliseconds(FInterval), duration);
    const std::uint64_t disablings = FDisablings;
    const bool interrupted = FChanged.wait_for(lock, wait, [&] {
      return FCancelFlag || !FTimerEnabledFlag || FDisablings != disablings || !FTimerProc;
    });
    if (interrupted) continue;  // cancelled (the loop ends) or disabled (the tick is skipped)
    TTimerProc proc = FTimerProc;
    lock.unlock();
    const auto started = std::chrono::steady_clock::now();
    try {
      proc(*this);
    } catch (...) {
      // The handler's error is its own business: the next tick comes as usual.
    }
    duration = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
    lock.lock();
  }
}

}  // namespace vorn

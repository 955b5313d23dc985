// The interval timer: when it calls its handler, and how enabling, disabling and destruction
// change that. Waits are on conditions; the only clock read is the lower bound of the spacing.

#include "Providers.Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace vorn::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Records the start of every call and lets a test wait for the n-th.
class TCalls {
 public:
  TTimer::TTimerProc Proc() {
    return [this](TTimer&) {
      std::lock_guard guard(FLock);
      FStarts.push_back(steady_clock::now());
      FChanged.notify_all();
    };
  }
  void WaitFor(std::size_t ACount) {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [&] { return FStarts.size() >= ACount; });
  }
  std::vector<steady_clock::time_point> Starts() {
    std::lock_guard guard(FLock);
    return FStarts;
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<steady_clock::time_point> FStarts;
};

TEST(Timer, NextCallComesOneIntervalAfterTheStartOfTheLastOrAtOnceWhenItRanLonger) {
  struct TCase {
    int Interval, LastCall, Wait;
  } cases[] = {{100, 0, 100}, {100, 30, 70}, {100, 100, 0}, {100, 150, 0}, {0, 5, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(TTimer::NextWait(milliseconds(c.Interval), milliseconds(c.LastCall)),
              milliseconds(c.Wait))
        << c.Interval << " " << c.LastCall;
}

TEST(Timer, CallsStartAtLeastOneIntervalApart) {
  TCalls calls;
  TTimer timer;
  timer.Interval(40).OnTimerEvent(calls.Proc()).Enabled(true);
  calls.WaitFor(4);
  timer.Enabled(false);
  const auto starts = calls.Starts();
  for (std::size_t i = 1; i < starts.size(); ++i)
    EXPECT_GE(starts[i] - starts[i - 1], milliseconds(40)) << "call " << i;
}

TEST(Timer, ADisabledTimerNeverCalls) {
  TCalls idle, ticking;
  TTimer disabled;
  disabled.Interval(1).OnTimerEvent(idle.Proc());
  {
    // A second timer at the same pace shows that time went by.
    TTimer enabled;
    enabled.Interval(1).OnTimerEvent(ticking.Proc()).Enabled(true);
    ticking.WaitFor(5);
  }
  EXPECT_TRUE(idle.Starts().empty());
  EXPECT_FALSE(disabled.Enabled());
}

TEST(Timer, DisablingDuringTheWaitSkipsThatCallAndEnablingStartsAFreshInterval) {
  TCalls calls;
  TTimer timer;
  timer.Interval(3'600'000).OnTimerEvent(calls.Proc()).Enabled(true);
  timer.Enabled(false);
  // Had the hour-long wait gone on, this call would not come before the test times out.
  const auto enabledAt = steady_clock::now();
  timer.Interval(10).Enabled(true);
  calls.WaitFor(1);
  timer.Enabled(false);
  // The first call ends a fresh ten-millisecond interval; on a busy machine more may follow
  // before the timer is disabled, so only the first is looked at.
  EXPECT_GE(calls.Starts().front() - enabledAt, milliseconds(10));
}

TEST(Timer, DestroyingAnEnabledTimerStopsItsWaitWithoutAFinalCall) {
  TCalls calls;
  {
    TTimer timer;
    timer.Interval(3'600'000).OnTimerEvent(calls.Proc()).Enabled(true);
  }
  EXPECT_TRUE(calls.Starts().empty());
}

TEST(Timer, AnErrorOfTheHandlerLeavesTheTimerTicking) {
  TCalls calls;
  const auto record = calls.Proc();
  TTimer timer;
  timer.Interval(1)
      .OnTimerEvent([&](TTimer& ASender) {
        EXPECT_EQ(&ASender, &timer);
        record(ASender);
        throw std::runtime_error("handler failed");
      })
      .Enabled(true);
  calls.WaitFor(3);
  EXPECT_TRUE(timer.Enabled());
}

}  // namespace
}  // namespace vorn::test

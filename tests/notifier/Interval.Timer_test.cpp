// The interval timer: when it calls its handler, and how starting, enabling, disabling and
// destruction change that. Waits are on conditions; the only clock read is the lower bound of the
// spacing.

#include "Interval.Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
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

// The threads of this process as the kernel lists them.
std::size_t ThreadCount() {
  using std::filesystem::directory_iterator;
  return static_cast<std::size_t>(
      std::distance(directory_iterator("/proc/self/task"), directory_iterator()));
}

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
  timer.Start();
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
  disabled.Start();
  {
    // A second timer at the same pace shows that time went by.
    TTimer enabled;
    enabled.Interval(1).OnTimerEvent(ticking.Proc()).Enabled(true);
    enabled.Start();
    ticking.WaitFor(5);
  }
  EXPECT_TRUE(idle.Starts().empty());
  EXPECT_FALSE(disabled.Enabled());
}

TEST(Timer, DisablingDuringTheWaitSkipsThatCallAndEnablingStartsAFreshInterval) {
  TCalls calls;
  TTimer timer;
  timer.Interval(3'600'000).OnTimerEvent(calls.Proc()).Enabled(true);
  timer.Start();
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
    timer.Start();
  }
  EXPECT_TRUE(calls.Starts().empty());
}

TEST(Timer, NoThreadRunsBeforeStartAndAnUnstartedTimerNeverCalls) {
  TCalls idle, ticking;
  const std::size_t before = ThreadCount();
  {
    TTimer unstarted;
    unstarted.Interval(0).OnTimerEvent(idle.Proc()).Enabled(true);
    EXPECT_EQ(ThreadCount(), before);
    // A started timer at the same pace shows both that a thread counts and that time went by.
    TTimer started;
    started.Interval(0).OnTimerEvent(ticking.Proc()).Enabled(true);
    started.Start();
    EXPECT_EQ(ThreadCount(), before + 1);
    ticking.WaitFor(5);
    EXPECT_TRUE(unstarted.Enabled());
  }  // the unstarted timer has no thread to stop or wait for
  EXPECT_TRUE(idle.Starts().empty());
}

TEST(Timer, StartedToCallAtOnceItCallsWithoutWaitingOutTheFirstInterval) {
  TCalls calls;
  TTimer timer;
  timer.Interval(3'600'000).OnTimerEvent(calls.Proc()).Enabled(true);
  timer.Start(TTimer::TFirstCall::AtOnce);
  timer.Start(TTimer::TFirstCall::AtOnce);  // one thread: a second Start does nothing
  // Had the hour-long interval been waited out, this call would not come before the test times
  // out.
  calls.WaitFor(1);
  EXPECT_EQ(calls.Starts().size(), 1u);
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
  timer.Start();
  calls.WaitFor(3);
  EXPECT_TRUE(timer.Enabled());
}

}  // namespace
}  // namespace vorn::test

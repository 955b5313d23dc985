// The request workers' admission: a worker that is sending its answer counts as free, so the
// client's next request, sent the moment the answer arrives, is queued for it and not refused.

#include "Http.Server.Workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

TEST(TWorkerPoolTest, AJobSendingItsAnswerLeavesRoomForTheNextRequest) {
  platform::TWorkerPool pool(1, 0);
  std::promise<void> answered, release;
  auto released = release.get_future().share();
  ASSERT_TRUE(pool.TryPost([&] {
    pool.Finishing();
    answered.set_value();  // the client has its answer now ...
    released.wait();       // ... while this thread still unwinds the job
  }));
  answered.get_future().wait();
  std::promise<void> ranNext;
  EXPECT_TRUE(pool.TryPost([&] { ranNext.set_value(); }));
  // A third finds the one worker promised to the second.
  EXPECT_FALSE(pool.TryPost([] {}));
  release.set_value();
  EXPECT_EQ(ranNext.get_future().wait_for(10s), std::future_status::ready);
}

TEST(TWorkerPoolTest, ABusyWorkerWithoutAQueueRefuses) {
  platform::TWorkerPool pool(1, 0);
  std::promise<void> started, release;
  auto released = release.get_future().share();
  ASSERT_TRUE(pool.TryPost([&] {
    started.set_value();
    released.wait();
  }));
  started.get_future().wait();
  EXPECT_FALSE(pool.TryPost([] {}));
  release.set_value();
  EXPECT_TRUE(pool.WaitIdle(std::chrono::steady_clock::now() + 10s));
}

}  // namespace
}  // namespace vorn::test

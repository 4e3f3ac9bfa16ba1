/*
 * Checks the runtime that runs spawned tasks on its workers, hands results or exceptions back
 * through block_on, and ends sleeps when it stops. Promises and futures order the steps, so a test
 * waits for an event and not for a guessed time. Tasks here use locals of their test by reference,
 * and these go before the runtime does, so shutdown() has to come first.
 */
#include "core/runtime.h"

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace tesmora::app {
namespace {

TEST(Runtime, AnEscapingExceptionIsOneLineAndTheRuntimeGoesOn) {
  core::Runtime runtime(2);
  testing::internal::CaptureStderr();
  std::promise<void> ran;
  runtime.spawn("doomed", [] { throw std::runtime_error("it broke"); });
  runtime.spawn("next", [&] { ran.set_value(); });
  ran.get_future().wait();
  // The second task may finish while the first is still writing its line, so the runtime is shut
  // down before the output is read.
  runtime.shutdown();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "doomed: it broke\n");
}

TEST(Runtime, BlockOnGivesTheResultOrRethrows) {
  core::Runtime runtime(2);
  EXPECT_EQ(runtime.block_on([] { return 41 + 1; }), 42);
  EXPECT_THROW(runtime.block_on([]() -> int { throw std::logic_error("no"); }), std::logic_error);
}

TEST(Runtime, ShutdownEndsLongSleepsAtOnce) {
  core::Runtime runtime(2);
  std::promise<void> sleeping;
  std::atomic<bool> woke_early{false};
  runtime.spawn("loop", [&] {
    // Set just before the sleep, so shutdown may come before or during it; sleep_for has to give
    // false in both cases.
    sleeping.set_value();
    woke_early = !runtime.sleep_for(std::chrono::hours(1));
  });
  sleeping.get_future().wait();
  runtime.shutdown();  // would wait an hour if the sleep did not end
  EXPECT_TRUE(woke_early);
  EXPECT_FALSE(runtime.sleep_for(std::chrono::hours(1)));
}

TEST(Runtime, StopWaitsOnlyTheGraceForRunningTasksAndDropsQueuedOnes) {
  // A single worker, so "queued" cannot start while "blocked" holds it.
  core::Runtime runtime(1);
  std::promise<void> gate, started;
  std::atomic<bool> queued_ran{false};
  runtime.spawn("blocked", [&] {
    started.set_value();
    gate.get_future().wait();
  });
  runtime.spawn("queued", [&] { queued_ran = true; });
  started.get_future().wait();
  EXPECT_FALSE(runtime.stop(std::chrono::milliseconds(0)));
  gate.set_value();
  EXPECT_TRUE(runtime.stop(std::chrono::hours(1)));
  runtime.shutdown();
  EXPECT_FALSE(queued_ran);
}

TEST(Runtime, StopThatFinishesQueuedTasksRunsThemAndEndsSleeps) {
  core::Runtime runtime(1);
  std::promise<void> gate, started;
  std::atomic<bool> queued_ran{false};
  runtime.spawn("blocked", [&] {
    started.set_value();
    gate.get_future().wait();
  });
  runtime.spawn("queued", [&] { queued_ran = true; });
  started.get_future().wait();
  // This call waits for the blocked task, whose gate is opened by the test's own thread, so it
  // needs another thread or both would wait forever.
  std::thread stopper([&] { EXPECT_TRUE(runtime.stop(std::chrono::milliseconds::max(), true)); });
  gate.set_value();
  stopper.join();
  EXPECT_TRUE(queued_ran);
  EXPECT_FALSE(runtime.sleep_for(std::chrono::hours(1)));
  runtime.shutdown();
}

TEST(Runtime, BlockedTasksGetWorkersOfTheirOwnUpToTheCap) {
  core::Runtime runtime(3);
  std::promise<void> gate;
  // Shared, because several tasks wait on the one gate and each holds its own copy.
  std::shared_future<void> open = gate.get_future().share();
  std::atomic<int> started{0};
  std::promise<void> two_started, third_ran;
  for (int i = 0; i < 2; ++i) {
    runtime.spawn("blocked", [&, open] {
      // Only the second task sets the promise; setting it twice would throw.
      if (++started == 2) two_started.set_value();
      open.wait();
    });
  }
  two_started.get_future().wait();
  runtime.spawn("quick", [&] { third_ran.set_value(); });
  third_ran.get_future().wait();  // two workers block; a third still runs it

  std::promise<void> fourth_ran;
  runtime.spawn("blocked", [open] { open.wait(); });
  runtime.spawn("queued", [&] { fourth_ran.set_value(); });
  auto queued = fourth_ran.get_future();
  // With three workers blocked, the next task waits for one of them.
  EXPECT_EQ(queued.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  gate.set_value();
  queued.wait();
  EXPECT_TRUE(runtime.stop(std::chrono::hours(1)));
  runtime.shutdown();
}

}  // namespace
}  // namespace tesmora::app

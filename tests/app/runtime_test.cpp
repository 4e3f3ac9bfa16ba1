#include "app/runtime.h"

#include <atomic>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

namespace tesmora::app {
namespace {

TEST(Runtime, AnEscapingExceptionIsOneLineAndTheRuntimeGoesOn) {
  Runtime runtime(2);
  testing::internal::CaptureStderr();
  std::promise<void> ran;
  runtime.spawn("doomed", [] { throw std::runtime_error("it broke"); });
  runtime.spawn("next", [&] { ran.set_value(); });
  ran.get_future().wait();
  runtime.shutdown();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "doomed: it broke\n");
}

TEST(Runtime, BlockOnGivesTheResultOrRethrows) {
  Runtime runtime(2);
  EXPECT_EQ(runtime.block_on([] { return 41 + 1; }), 42);
  EXPECT_THROW(runtime.block_on([]() -> int { throw std::logic_error("no"); }), std::logic_error);
}

TEST(Runtime, ShutdownEndsLongSleepsAtOnce) {
  Runtime runtime(2);
  std::promise<void> sleeping;
  std::atomic<bool> woke_early{false};
  runtime.spawn("loop", [&] {
    sleeping.set_value();
    woke_early = !runtime.sleep_for(std::chrono::hours(1));
  });
  sleeping.get_future().wait();
  runtime.shutdown();  // would wait an hour if the sleep did not end
  EXPECT_TRUE(woke_early);
  EXPECT_FALSE(runtime.sleep_for(std::chrono::hours(1)));
}

}  // namespace
}  // namespace tesmora::app

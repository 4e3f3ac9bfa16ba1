/*
 * Tests a mutex that holds its value and is poisoned when a holder leaves by an exception:
 * `lock_state` gives a guard or an error, and from then on the error.
 */
#include "util/guarded.h"

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace tesmora::app {
namespace {

TEST(LockState, GuardsTheValue) {
  Guarded<int> value(1);
  {
    auto guard = lock_state(value);
    ASSERT_TRUE(guard.ok());
    **guard = 2;
  }
  auto again = lock_state(value);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(**again, 2);
}

TEST(LockState, AHolderThatThrowsPoisonsTheMutexForGood) {
  Guarded<std::string> value("before");
  try {
    auto guard = lock_state(value);
    **guard = "half";
    throw std::runtime_error("failed while holding");
  } catch (const std::runtime_error&) {
  }
  // Locking twice shows that a refusal does not lift the poisoning.
  for (int i = 0; i < 2; ++i) {
    auto guard = lock_state(value);
    ASSERT_FALSE(guard.ok());
    EXPECT_EQ(guard.error(), "Mutex is poisoned");
  }
  // The refused lock released the mutex again.
  std::thread other([&] { EXPECT_FALSE(lock_state(value).ok()); });
  other.join();
}

TEST(LockState, ALockTakenDuringUnwindingAndReleasedThereDoesNotPoison) {
  Guarded<int> value(0);
  struct LocksOnDestruction {
    Guarded<int>& v;
    // Runs while the exception is already in flight, but takes and releases its lock normally.
    // Asking merely whether an exception is active at release would poison the mutex here.
    ~LocksOnDestruction() {
      auto guard = lock_state(v);
      if (guard.ok()) **guard = 5;
    }
  };
  try {
    LocksOnDestruction locker{value};
    throw std::runtime_error("unwinding");
  } catch (const std::runtime_error&) {
  }
  auto guard = lock_state(value);
  ASSERT_TRUE(guard.ok());
  EXPECT_EQ(**guard, 5);
}

}  // namespace
}  // namespace tesmora::app

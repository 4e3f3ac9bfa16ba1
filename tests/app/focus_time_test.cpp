/*
 * Follows the time since the main window lost focus, with a clock set by hand.
 * `record_main_window_focus` stores or clears the moment of the loss in the state, behind a mutex,
 * and `main_window_unfocused_secs` subtracts it from the current time.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/state.h"
#include "platform/testing/manual_clock.h"

namespace tesmora::app {
namespace {

TEST(FocusTime, FollowsTheFirstLossOfFocus) {
  struct Step {
    int64_t at;
    std::optional<bool> focused;  // nullopt: only read the time
    uint64_t unfocused_secs;
  };
  // Two losses at 1000 and 1050 keep 1000; a gain clears it; the clock going
  // back below the stored time reads as 0.
  const std::vector<Step> steps = {
      {900, std::nullopt, 0}, {1000, false, 0}, {1050, false, 50}, {1070, std::nullopt, 70},
      {990, std::nullopt, 0}, {1100, true, 0},  {1200, false, 0},  {1230, std::nullopt, 30},
  };
  auto state = std::make_unique<core::AppState>(
      core::AppStateInit{{}, {}, {}, std::make_shared<recorder::RecorderShared>(), {}, {}});
  platform::testing::ManualClock clock;
  for (const auto& step : steps) {
    clock.set(from_unix_seconds(step.at));
    // Recording comes before reading, so a first loss reads as 0 seconds in its own step.
    if (step.focused) core::record_main_window_focus(*state, clock, *step.focused);
    EXPECT_EQ(core::main_window_unfocused_secs(*state, clock), step.unfocused_secs) << "at " << step.at;
  }
  auto since = lock_state(state->main_unfocused_since);
  ASSERT_TRUE(since.ok());
  // The gain at 1100 cleared the old time, so the loss at 1200 is stored anew, and the reading at
  // 1230 leaves it alone.
  EXPECT_EQ(**since, 1200);
}

TEST(FocusTime, APoisonedMutexCountsAsNoTimeStored) {
  auto state = std::make_unique<core::AppState>(
      core::AppStateInit{{}, {}, {}, std::make_shared<recorder::RecorderShared>(), {}, {}});
  platform::testing::ManualClock clock(from_unix_seconds(1000));
  core::record_main_window_focus(*state, clock, false);
  try {
    auto guard = lock_state(state->main_unfocused_since);
    // The guard is destroyed while this exception unwinds, and that is what poisons the mutex.
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  clock.set(from_unix_seconds(1500));
  // The loss was stored at 1000, so a readable state would give 500 here.
  EXPECT_EQ(core::main_window_unfocused_secs(*state, clock), 0u);
  core::record_main_window_focus(*state, clock, true);  // dropped, no crash
  EXPECT_EQ(core::main_window_unfocused_secs(*state, clock), 0u);
}

}  // namespace
}  // namespace tesmora::app

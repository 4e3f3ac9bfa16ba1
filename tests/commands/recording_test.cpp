/*
 * Calls the recording commands through CoreHarness after setting the recorder's flags and counters
 * directly in the shared state, so no real capture is needed. The commands combine those flags
 * with the selected guide id, which sits behind a lock of its own. The tests cover the normal
 * answer, a poisoned lock and a capture that stays pending.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/core_harness.h"

namespace tesmora::commands {
namespace {

using test::Json;

// Throwing while the guard is held poisons the lock, so each recording command that locks the
// selection afterwards fails.
void poison(Guarded<std::optional<std::string>>& guarded) {
  try {
    auto guard = lock_state(guarded);
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
}

TEST(RecordingCommands, StatusCarriesTheGuideBeingRecordedInto) {
  test::CoreHarness core;
  ASSERT_TRUE(core.start().ok());
  core.state()->recorder->is_active = true;
  **lock_state(core.state()->recording_project_id) = "guide-7";
  // Comparing the whole dumped text also catches a field that is added, renamed or dropped.
  EXPECT_EQ(core.call("get_recording_status").value().dump(),
            R"({"is_active":true,"is_paused":false,"project_id":"guide-7"})");
}

TEST(RecordingCommands, APoisonedSelectionFailsEveryRecordingCommand) {
  test::CoreHarness core;
  ASSERT_TRUE(core.start().ok());
  poison(core.state()->recording_project_id);
  // The order matters: the paused flag is checked right after set_pause_status, before
  // stop_recording, the next row, clears it.
  for (const auto& [command, args] : std::vector<std::pair<std::string, Json>>{{"get_recording_status", Json::object()},
                                                                               {"set_pause_status", {{"paused", true}}},
                                                                               {"stop_recording", Json::object()}}) {
    auto r = core.call(command, args);
    ASSERT_FALSE(r.ok()) << command;
    EXPECT_EQ(r.error(), "Mutex is poisoned") << command;
    // set_pause_status stores the flag before it reads the selection; the
    // stop clears it again before it locks the selection.
    if (command == "set_pause_status") {
      EXPECT_TRUE(core.state()->recorder->is_paused) << "the flag is stored before the selection is read";
    }
  }
  EXPECT_TRUE(core.shell_requests().empty()) << "nothing emitted";
}

TEST(RecordingCommands, StopWaitsForPendingCapturesAndWarnsAfterTwoSeconds) {
  test::CoreHarness core;
  ASSERT_TRUE(core.start().ok());
  core.state()->recorder->is_active = true;
  // Nothing lowers this count, so the stop runs into its time limit.
  core.state()->recorder->pending_captures = 1;  // a capture that never finishes
  testing::internal::CaptureStderr();
  // Running out of time only produces a warning; the command still succeeds and the recording
  // ends.
  ASSERT_TRUE(core.call("stop_recording").ok());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: stop_recording timed out waiting for pending captures\n");
  EXPECT_FALSE(core.state()->recorder->is_active);
}

}  // namespace
}  // namespace tesmora::commands

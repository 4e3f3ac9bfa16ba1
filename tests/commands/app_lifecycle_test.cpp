/*
 * Runs the exit, focus and launch-at-login commands through CoreHarness and checks both the answer
 * and the effect on the harness's shell, clock and autostart entry. Tests that depend on a stored
 * setting write it to the database file before start(), because start-up already acts on it.
 * Failures are provoked at one point at a time, which shows in what order a command does its
 * steps.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "db/pool_open.h"
#include "db/settings.h"
#include "support/core_harness.h"

namespace tesmora::commands {
namespace {

using test::Json;

// The exception leaves the block while the guard is still held, and that marks the lock as
// poisoned for later users. It is caught here so that the test itself goes on.
void poison(Guarded<std::optional<int64_t>>& guarded) {
  try {
    auto guard = lock_state(guarded);
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
}

TEST(AppLifecycle, ExitApplicationAsksForExitZeroThenAnswersNull) {
  test::CoreHarness core;
  auto r = core.call("exit_application");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), nullptr);
  EXPECT_EQ(core.shell.exit_code(), 0);
}

TEST(AppLifecycle, UnfocusedSinceAnswersTheStoredTime) {
  test::CoreHarness core;
  ASSERT_TRUE(core.start().ok());
  // No focus change has been recorded yet, so there is no stored time and the answer is null.
  EXPECT_EQ(core.call("get_main_window_unfocused_since_unix").value(), nullptr);
  // The clock is set first because the time recorded for the lost focus comes from it.
  core.clock->set(from_unix_seconds(1'700'000'000));
  core::record_main_window_focus(*core.state(), *core.clock, false);
  EXPECT_EQ(core.call("get_main_window_unfocused_since_unix").value(), 1'700'000'000);
  poison(core.state()->main_unfocused_since);
  auto r = core.call("get_main_window_unfocused_since_unix");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Mutex is poisoned");
}

TEST(AppLifecycle, SetLaunchAtLoginReportsTheServicesErrorAndKeepsTheChoice) {
  // Stored "true" and an enabled entry that cannot be removed: the start-up
  // reconciliation, which runs beside the commands, never writes the setting
  // and never enables.
  test::CoreHarness core;
  {
    auto pool = db::open_local_pool(core.dir / "app-data" / "storage" / "tesmora.db");
    ASSERT_TRUE(pool.ok()) << pool.error();
    ASSERT_TRUE(db::write_setting(*pool, "launch_at_login_enabled", "true").ok());
    pool->close();
  }
  core.autostart->set_entry({true, false});
  core.autostart->fail_disable("cannot remove the entry");
  testing::internal::CaptureStderr();  // a late reconciliation may report its failed disable
  ASSERT_TRUE(core.start().ok());
  auto r = core.call("set_launch_at_login_enabled", {{"enabled", false}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "cannot remove the entry");
  // The database held "true" before, so "false" shows that the command stored the new choice
  // although removing the entry failed afterwards.
  EXPECT_EQ(db::read_setting(core.state()->pools.local_pool(), "launch_at_login_enabled").value(), "false");

  ASSERT_TRUE(core.call("set_launch_at_login_enabled", {{"enabled", true}}).ok());
  // Start-up never enables, so the single call counted here is the command's own.
  EXPECT_EQ(core.autostart->enable_calls(), 1) << "enabled again even when already on";
  // The runtime is shut down before the capture ends, so that output from its background work up
  // to then stays out of the test log.
  core.app->runtime().shutdown();
  (void)testing::internal::GetCapturedStderr();
}

// With "false" stored and no entry, the start-up reconciliation never
// disables, so every disable seen would be the command's.
TEST(AppLifecycle, SetLaunchAtLoginWithAFailedWriteLeavesTheEntryAlone) {
  test::CoreHarness core;
  {
    auto pool = db::open_local_pool(core.dir / "app-data" / "storage" / "tesmora.db");
    ASSERT_TRUE(pool.ok()) << pool.error();
    ASSERT_TRUE(db::write_setting(*pool, "launch_at_login_enabled", "false").ok());
    pool->close();
  }
  ASSERT_TRUE(core.start().ok());
  const auto& pool = core.state()->pools.local_pool();
  {
    // The lease lives in its own block, so the connection is back in the pool before the command
    // asks for one.
    auto lease = pool.acquire();
    ASSERT_TRUE(lease.ok());
    ASSERT_TRUE((*lease)->exec("DROP TABLE settings").ok());
  }
  auto r = core.call("set_launch_at_login_enabled", {{"enabled", false}});
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("no such table"), std::string::npos) << r.error();
  // The setting is written before the entry is touched. A failed write ends the command at once,
  // so the stored choice and the entry do not drift apart.
  EXPECT_EQ(core.autostart->disable_calls(), 0);
}

}  // namespace
}  // namespace tesmora::commands

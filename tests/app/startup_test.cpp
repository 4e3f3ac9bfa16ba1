#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/setup_app.h"
#include "db/pool_open.h"
#include "db/settings.h"
#include "support/core_harness.h"

namespace tesmora::app {
namespace {

namespace fs = std::filesystem;

TEST(Startup, PreparesStorageAndRegistersTheState) {
  test::CoreHarness core;
  ASSERT_TRUE(core.start().ok());
  const fs::path storage = core.dir / "app-data" / "storage";
  EXPECT_TRUE(fs::is_regular_file(storage / "tesmora.db"));
  auto state = core.state();
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->pools.local_pool());
  EXPECT_EQ(**lock_state(state->main_unfocused_since), std::nullopt);
  EXPECT_EQ(**lock_state(state->current_display_name), std::nullopt);
  EXPECT_FALSE(state->backup_in_progress);
  EXPECT_FALSE(state->recorder->is_active);
}

TEST(Startup, AnUnfocusedMainWindowStartsTheUnfocusedTime) {
  test::CoreHarness core;
  core.clock->set(from_unix_seconds(5000));
  ASSERT_TRUE(core.start(/*main_focused=*/false).ok());
  EXPECT_EQ(**lock_state(core.state()->main_unfocused_since), 5000);
}

TEST(Startup, ReadsTheDisplayName) {
  test::CoreHarness core;
  {
    auto pool = db::open_local_pool(core.dir / "app-data" / "storage" / "tesmora.db");
    ASSERT_TRUE(pool.ok()) << pool.error();
    ASSERT_TRUE(db::write_setting(*pool, "collaboration_display_name", "Ann B").ok());
    pool->close();
  }
  ASSERT_TRUE(core.start().ok());
  EXPECT_EQ(**lock_state(core.state()->current_display_name), "Ann B");
}

TEST(Startup, FailuresEndStartUpWithTheirText) {
  {
    test::CoreHarness core;
    core.folders->fail_app_data("no home");
    auto status = core.start();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "failed to get app data dir: no home");
    EXPECT_EQ(core.state(), nullptr);
  }
  {
    test::CoreHarness core;
    std::ofstream(core.dir / "app-data") << "a file";
    auto status = core.start();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Not a directory");
    EXPECT_EQ(core.state(), nullptr);
  }
  {
    test::CoreHarness core;
    fs::create_directories(core.dir / "app-data" / "storage" / "tesmora.db");  // a folder where the file goes
    auto status = core.start();
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error(), "");
    EXPECT_EQ(core.state(), nullptr);
  }
}

}  // namespace
}  // namespace tesmora::app

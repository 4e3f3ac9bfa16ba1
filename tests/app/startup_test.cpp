/*
 * Runs start-up in a harness that has its own folder and clock, and checks what is left
 * afterwards: the database file and a registered state, or an exact error text and no state.
 * Whatever a case needs, such as a clock time, a stored setting or an obstacle in the storage
 * folder, has to be in place before start() is called.
 */
#include <filesystem>
#include <fstream>
#include <functional>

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
  // Start-up records the clock's time in Unix seconds, so the clock is set first and 5000 is
  // expected back.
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
}

// Each file-system failure names its place, so the user knows what to mend.
TEST(Startup, FileSystemFailuresNameThePath) {
  // Both functions take the app data path because it is known only once the harness of that case
  // exists.
  struct Case {
    const char* name;
    std::function<void(const fs::path& app_data)> arrange;
    std::function<std::string(const fs::path& app_data)> error;
  };
  const std::vector<Case> cases = {
      {"data folder is a file", [](const fs::path& d) { std::ofstream(d) << "a file"; },
       [](const fs::path& d) { return "Cannot create folder " + (d / "storage").string() + ": Not a directory"; }},
      {"database is a folder", [](const fs::path& d) { fs::create_directories(d / "storage" / "tesmora.db"); },
       [](const fs::path& d) {
         // Code 14 is SQLite's "cannot open": a folder stands where the database file should be.
         return "error returned from database: (code: 14) unable to open database file: " +
                (d / "storage" / "tesmora.db").string();
       }},
      {"branding is a file",
       [](const fs::path& d) {
         fs::create_directories(d / "storage");
         std::ofstream(d / "storage" / "branding") << "a file";
       },
       [](const fs::path& d) {
         // The file "branding" blocks the creation of the folder beneath it, so the error names
         // that deeper path and not "branding" itself.
         return "Cannot create folder " + (d / "storage" / "branding" / "export_preset_templates").string() +
                ": Not a directory";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case keeps one obstacle out of the next case.
    test::CoreHarness core;
    const fs::path app_data = core.dir / "app-data";
    c.arrange(app_data);
    auto status = core.start();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), c.error(app_data));
    EXPECT_EQ(core.state(), nullptr);
  }
}

}  // namespace
}  // namespace tesmora::app

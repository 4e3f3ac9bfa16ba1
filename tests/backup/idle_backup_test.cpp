// The idle backup's check with a clock the test moves.

#include "backup/idle_backup.h"

#include <gtest/gtest.h>

#include <thread>

#include "backup/prefs.h"
#include "db/settings.h"
#include "support/core_harness.h"

namespace tesmora::backup {
namespace {

namespace fs = std::filesystem;
using Json = platform::Json;

class IdleBackup : public ::testing::Test {
 protected:
  // Leaves the switch on, a folder named and the window long enough in the background, so the
  // first test only has to move the last success.
  void SetUp() override {
    // Read before the start: a count taken afterwards could already include the loop's first
    // check, and the wait below would then last until the next one.
    const std::size_t before = idle_backup_loop_ticks();
    ASSERT_TRUE(core.start());
    // The start's own loop checks once at once (backups still off); only
    // the test's checks run after that, the loop's next is a minute away.
    while (idle_backup_loop_ticks() == before) std::this_thread::yield();
    set(kAutoEnabledKey, " Yes ");
    set(kSaveFolderKey, (core.dir / "auto backups" / "new").string());
    // Focus lost now and the clock moved 200 s puts the window past the 180 s in the background
    // that the table below shows to be enough.
    core::record_main_window_focus(*core.state(), *core.clock, false);
    core.clock->advance(std::chrono::seconds(200));
  }
  // A failed ASSERT here returns from this helper only; the calling test is marked failed but runs
  // on.
  void set(std::string_view key, const std::string& value) {
    ASSERT_TRUE(db::write_setting(core.state()->pools.local_pool(), key, value));
  }
  int64_t now() { return unix_seconds(core.clock->now()); }
  // Requests without an event name fall back to an empty one and are passed over.
  std::vector<Json> completions() {
    std::vector<Json> out;
    for (const auto& r : core.shell_requests()) {
      if (r.value("event", "") == kIdleBackupCompleteEvent) out.push_back(r);
    }
    return out;
  }

  test::CoreHarness core;
};

TEST_F(IdleBackup, BacksUpAt900SecondsSinceTheLastSuccessAndNotAt899) {
  set(kLastSuccessKey, std::to_string(now() - 899));
  EXPECT_EQ(idle_backup_tick(*core.app), std::nullopt);
  set(kLastSuccessKey, std::to_string(now() - 900));
  // The clock stands still throughout this test, so the file, the stored last success and the
  // event can all be compared with the same now().
  auto written = idle_backup_tick(*core.app);
  ASSERT_TRUE(written);
  // The test only names this folder and never creates it; the backup has to.
  EXPECT_EQ(written->parent_path(), core.dir / "auto backups" / "new");
  EXPECT_EQ(written->filename().string().rfind("Tesmora_backup_", 0), 0u);
  EXPECT_TRUE(fs::is_regular_file(*written));
  EXPECT_EQ(db::read_setting(core.state()->pools.local_pool(), kLastSuccessKey).value(), std::to_string(now()));
  ASSERT_EQ(completions().size(), 1u);
  EXPECT_EQ(completions()[0]["payload"], (Json{{"lastSuccessUnixSecs", now()}, {"zip_path", written->string()}}));
  // The next check comes too soon after it.
  EXPECT_EQ(idle_backup_tick(*core.app), std::nullopt);
}

TEST_F(IdleBackup, ConditionsThatHoldItBack) {
  struct Row {
    const char* name;
    std::function<void()> arrange;
    bool backs_up;
  };
  // The changes are lambdas because now() has to be read after the loop has moved the clock; a
  // time computed here would be at least 180 s old at the check.
  const std::vector<Row> rows = {
      {"no earlier backup", [] {}, true},
      {"in the background 179 s",
       [&] {
         // Gaining and losing focus again restarts the background time; without it the loop's 180
         // s and these 179 s would add up to 359.
         core::record_main_window_focus(*core.state(), *core.clock, true);
         core::record_main_window_focus(*core.state(), *core.clock, false);
         core.clock->advance(std::chrono::seconds(179));
       },
       false},
      {"main window in focus", [&] { core::record_main_window_focus(*core.state(), *core.clock, true); }, false},
      {"backups off", [&] { set(kAutoEnabledKey, "on"); }, false},
      {"a folder of blanks", [&] { set(kSaveFolderKey, "   "); }, false},
      {"recording", [&] { core.state()->recorder->is_active = true; }, false},
      {"another backup running", [&] { core.state()->backup_in_progress = true; }, false},
      // The clock was set back: a last success far in the future does not
      // stop automatic backups until the clock catches up.
      {"last success 901 s ahead", [&] { set(kLastSuccessKey, std::to_string(now() + 901)); }, true},
      {"last success 900 s ahead", [&] { set(kLastSuccessKey, std::to_string(now() + 900)); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    set(kLastSuccessKey, "");
    set(kAutoEnabledKey, "TRUE");
    set(kSaveFolderKey, (core.dir / "auto").string());
    // A row's flags outlast its pass, so they are cleared here, or the recording row would hold
    // back the rows after it.
    core.state()->recorder->is_active = false;
    core.state()->backup_in_progress = false;
    core::record_main_window_focus(*core.state(), *core.clock, true);
    core::record_main_window_focus(*core.state(), *core.clock, false);
    // Exactly 180 s is already enough: the first row changes nothing and backs up.
    core.clock->advance(std::chrono::seconds(180));
    // Runs last so that the row's one change overrides the common state set above.
    row.arrange();
    EXPECT_EQ(idle_backup_tick(*core.app).has_value(), row.backs_up);
  }
  core.state()->backup_in_progress = false;
}

}  // namespace
}  // namespace tesmora::backup

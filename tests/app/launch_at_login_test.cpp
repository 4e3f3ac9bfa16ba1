/*
 * Tests how the stored choice to launch at login is carried over to the system's autostart entry.
 * `sync` prepares a fresh database and an in-memory autostart, runs `sync_launch_at_login` once
 * and collects what is stored, what became of the entry and what was printed. The cases cover each
 * starting state, then failures to query, enable or disable the entry. The last test builds its
 * own database, in which reading the choice fails.
 */
#include "core/launch_at_login.h"

#include <gtest/gtest.h>

#include "db/pool.h"
#include "db/pool_open.h"
#include "db/pool_settings.h"
#include "db/settings.h"
#include "platform/testing/memory_autostart.h"
#include "support/temp_dir.h"

namespace tesmora::app {
namespace {

using platform::testing::MemoryAutostart;

// What one run leaves behind; `stored` is empty when the setting has no row.
struct Outcome {
  std::optional<std::string> stored;
  bool entry_exists;
  bool entry_switched_off;
  std::string stderr_text;
};

Outcome sync(std::optional<std::string> stored, MemoryAutostart::Entry entry,
             std::function<void(MemoryAutostart&)> prepare = {}) {
  test::TempDir dir;
  auto pool = db::open_local_pool(dir / "tesmora.db");
  EXPECT_TRUE(pool.ok()) << pool.error();
  // Without a value no row is written, which stands for a new installation.
  if (stored) {
    EXPECT_TRUE(db::write_setting(*pool, core::kLaunchAtLoginKey, *stored).ok());
  }
  MemoryAutostart autostart;
  autostart.set_entry(entry);
  // Runs after the entry is set, so a test can make later operations fail without disturbing the
  // starting state.
  if (prepare) prepare(autostart);
  // Capturing starts right before the call, so output from preparing the database is not mixed
  // into the text compared.
  testing::internal::CaptureStderr();
  core::sync_launch_at_login(autostart, *pool);
  Outcome out;
  out.stderr_text = testing::internal::GetCapturedStderr();
  out.stored = db::read_setting(*pool, core::kLaunchAtLoginKey).value();
  out.entry_exists = autostart.entry().exists;
  out.entry_switched_off = autostart.entry().switched_off;
  pool->close();
  return out;
}

TEST(SyncLaunchAtLogin, BringsTheEntryInLineWithTheChoice) {
  struct Case {
    std::optional<std::string> stored;
    MemoryAutostart::Entry before;
    std::optional<std::string> stored_after;
    bool exists_after;
  };
  // Just the exact text `true` counts as on: `TRUE` and `true ` with a blank remove the entry or
  // leave it out, and the stored text stays as it was. A missing setting counts as on and is
  // written as `true`.
  const std::vector<Case> cases = {
      {std::nullopt, {false, false}, "true", true},  // new installation
      {"false", {true, false}, "false", false},     {"false", {false, false}, "false", false},
      {"TRUE", {true, false}, "TRUE", false},       {"true ", {false, false}, "true ", false},
      {"true", {true, true}, "true", true},  // switched off by the user: on again
      {"true", {true, false}, "true", true},
  };
  for (const auto& c : cases) {
    auto out = sync(c.stored, c.before);
    EXPECT_EQ(out.stored, c.stored_after) << c.stored.value_or("<absent>");
    EXPECT_EQ(out.entry_exists, c.exists_after) << c.stored.value_or("<absent>");
    EXPECT_FALSE(out.entry_switched_off);
    EXPECT_EQ(out.stderr_text, "");
  }
}

TEST(SyncLaunchAtLogin, AFailedQueryEnablesOnlyWhenOnIsWanted) {
  // When the state of the entry is unknown, enabling is still tried, but nothing is removed and
  // nothing is printed.
  auto fail_query = [](MemoryAutostart& a) { a.fail_query("cannot read"); };
  auto on = sync("true", {false, false}, fail_query);
  EXPECT_TRUE(on.entry_exists);
  auto off = sync("false", {true, false}, fail_query);
  EXPECT_TRUE(off.entry_exists) << "left alone";
  EXPECT_EQ(off.stderr_text, "");
}

TEST(SyncLaunchAtLogin, FailedChangesAreOneLineEach) {
  auto enable = sync("true", {false, false}, [](MemoryAutostart& a) { a.fail_enable("disk full"); });
  EXPECT_EQ(enable.stderr_text, "launch_at_login: enable failed: disk full\n");
  // A failed change is reported, but the user's choice stays stored as it was.
  EXPECT_EQ(enable.stored, "true");
  auto disable = sync("false", {true, false}, [](MemoryAutostart& a) { a.fail_disable("read-only"); });
  EXPECT_EQ(disable.stderr_text, "launch_at_login: disable failed: read-only\n");
  EXPECT_EQ(disable.stored, "false");
}

// A settings table whose reads of the stored "false" fail while writes go
// through: the passing read error must not turn the user's choice into "true".
TEST(SyncLaunchAtLogin, AFailedReadNeverOverwritesTheChoice) {
  test::TempDir dir;
  auto pool = db::Pool::open(db::local_pool_options(dir / "odd.db"));
  ASSERT_TRUE(pool.ok()) << pool.error();
  {
    auto lease = pool->acquire();
    ASSERT_TRUE(lease.ok());
    // `settings` is a view here. Reading `false` through it calls abs() on the smallest 64-bit
    // integer, whose positive value does not fit, so SQLite raises an error. The trigger sends
    // inserts to the table beneath, so an overwritten choice would show up there.
    ASSERT_TRUE(
        (*lease)
            ->exec("CREATE TABLE settings_rows (key TEXT PRIMARY KEY, value TEXT);"
                   "INSERT INTO settings_rows VALUES ('launch_at_login_enabled', 'false');"
                   "CREATE VIEW settings AS SELECT key, CASE WHEN value = 'false' THEN abs(-9223372036854775807 - 1) "
                   "ELSE value END AS value FROM settings_rows;"
                   "CREATE TRIGGER settings_write INSTEAD OF INSERT ON settings BEGIN "
                   "INSERT OR REPLACE INTO settings_rows VALUES (NEW.key, NEW.value); END;")
            .ok());
  }
  // Without this check the test could pass for the wrong reason, with a read that worked.
  ASSERT_FALSE(db::read_setting(*pool, core::kLaunchAtLoginKey).ok()) << "the fixture makes the read fail";
  MemoryAutostart autostart;
  core::sync_launch_at_login(autostart, *pool);
  {
    auto lease = pool->acquire();
    ASSERT_TRUE(lease.ok());
    // Asks the table beneath, since the view would fail on this very value.
    auto stmt = (*lease)->prepare("SELECT value FROM settings_rows WHERE key = 'launch_at_login_enabled'");
    ASSERT_TRUE(stmt.ok());
    ASSERT_TRUE(stmt->step().value());
    EXPECT_EQ(stmt->column_text(0), "false");
  }
  EXPECT_TRUE(autostart.entry().exists) << "an unreadable choice counts as on";
  pool->close();
}

}  // namespace
}  // namespace tesmora::app

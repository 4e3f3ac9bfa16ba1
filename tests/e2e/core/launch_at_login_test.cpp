// The start-at-login entry, through tesmora-cmd and its real XDG autostart
// backend.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cmd_runner.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

// Checks that the stored setting launch_at_login_enabled and the autostart entry on disk agree,
// after a plain start and after the command that changes them. A first run without calls sets up a
// new CmdEnv; the later tests then edit the setting and the entry from outside, and a further run
// must bring the entry into line or keep it there. A file that cannot be read gives an empty
// string here, so an absent entry fails a search instead of throwing.
std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The folder is made first because an output stream creates no parents. An entry already there is
// overwritten, and the unnamed stream closes at the end of the statement, before the next run
// looks.
void write_entry(const CmdEnv& env, const std::string& text) {
  fs::create_directories(env.autostart_entry().parent_path());
  std::ofstream(env.autostart_entry()) << text;
}

TEST(LaunchAtLogin, FirstStartTurnsItOn) {
  CmdEnv env;
  auto run = env.run({});
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(read_setting(env, "launch_at_login_enabled"), "true");
  const std::string entry = read_text(env.autostart_entry());
  EXPECT_NE(entry.find("Exec=" + fs::canonical(TESMORA_CMD_PATH).string() + "\n"), std::string::npos) << entry;
}

TEST(LaunchAtLogin, StartUpFollowsTheStoredChoice) {
  struct Case {
    std::string stored;
    std::optional<std::string> entry_before;  // nullopt: no entry
    bool entry_after;
  };
  // Only the exact text "true" means on; "TRUE" and " true" both end without an entry.
  const std::vector<Case> cases = {
      {"false", "[Desktop Entry]\nExec=x\n", false},
      {"false", std::nullopt, false},
      {"TRUE", "[Desktop Entry]\nExec=x\n", false},
      {" true", std::nullopt, false},
      {"true", "[Desktop Entry]\nExec=x\nHidden=true\n", true},
      {"true", std::nullopt, true},
  };
  for (const auto& c : cases) {
    CmdEnv env;
    ASSERT_EQ(env.run({}).exit_code, 0);
    // The first start stores "true" by itself, so the case's value goes in after it.
    write_setting(env, "launch_at_login_enabled", c.stored);
    if (c.entry_before) write_entry(env, *c.entry_before);
    auto run = env.run({});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.stderr_text, "") << c.stored;
    EXPECT_EQ(fs::exists(env.autostart_entry()), c.entry_after) << c.stored;
    if (c.entry_after) {
      // By the desktop's rules Hidden=true makes an entry count as deleted, so it has to be
      // rewritten, not left because it exists.
      EXPECT_EQ(read_text(env.autostart_entry()).find("Hidden"), std::string::npos);
    }
    EXPECT_EQ(read_setting(env, "launch_at_login_enabled"), c.stored) << "the choice is never rewritten";
  }
}

// Each run starts from a stored choice that the command agrees with, so the
// start-up reconciliation, which runs beside the commands, cannot undo them.
TEST(LaunchAtLogin, CommandStoresTheChoiceAndChangesTheEntry) {
  CmdEnv env;
  ASSERT_EQ(env.run({}).exit_code, 0);
  write_setting(env, "launch_at_login_enabled", "false");
  fs::remove(env.autostart_entry());
  auto run = env.run({
      call(1, "set_launch_at_login_enabled", {{"enabled", false}}),
      call(2, "set_launch_at_login_enabled", {{"enabled", false}}),
      call(3, "set_launch_at_login_enabled", {{"enabled", "no"}}),
  });
  EXPECT_EQ(run.ok(1), nullptr);
  EXPECT_EQ(run.ok(2), nullptr) << "disabling an absent entry succeeds";
  EXPECT_EQ(run.error(3),
            "invalid args `enabled` for command `set_launch_at_login_enabled`: expected a boolean, got a string");
  EXPECT_FALSE(fs::exists(env.autostart_entry()));
  EXPECT_EQ(read_setting(env, "launch_at_login_enabled"), "false");

  write_setting(env, "launch_at_login_enabled", "true");
  run = env.run({call(1, "set_launch_at_login_enabled", {{"enabled", true}})});
  EXPECT_EQ(run.ok(1), nullptr);
  EXPECT_TRUE(fs::exists(env.autostart_entry()));
  EXPECT_EQ(read_setting(env, "launch_at_login_enabled"), "true");
}

}  // namespace
}  // namespace tesmora::e2e

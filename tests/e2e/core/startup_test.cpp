// Start-up, exit and second starts of the core, through tesmora-cmd.

#include <fstream>

#include <gtest/gtest.h>

#include "cmd_runner.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

// The banner has to be the very first line of output. The answer to get_storage_path is compared
// with the folder the fixture computes itself, so a run that kept its data elsewhere fails even
// though it exits with 0.
TEST(Startup, FreshStartCreatesStorageAndDatabaseAndPrintsFirstLine) {
  CmdEnv env;
  auto run = env.run({call(1, "get_storage_path")});
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  ASSERT_FALSE(run.stdout_lines.empty());
  EXPECT_EQ(run.stdout_lines.front(), "Main: Starting application...");
  EXPECT_TRUE(fs::is_directory(env.storage_dir()));
  EXPECT_TRUE(fs::is_regular_file(env.database()));
  EXPECT_EQ(run.ok(1), env.storage_dir().string());
  EXPECT_EQ(run.stderr_text, "");
}

// The empty first run creates the database that write_setting() then writes to. A setting still
// there after the second start shows that the existing database was opened, not replaced.
TEST(Startup, SecondStartOfTheSameFoldersReusesThem) {
  CmdEnv env;
  ASSERT_EQ(env.run({}).exit_code, 0);
  write_setting(env, "app_theme", "dark");
  auto run = env.run({call(1, "get_storage_path")});
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(read_setting(env, "app_theme"), "dark");
}

TEST(Startup, DataFolderThatIsAFileIsFatalAndAnswersNothing) {
  CmdEnv env;
  fs::create_directories(env.data_home());
  // A regular file takes the place of the app's data folder, so that folder cannot be created. Its
  // parent must be made first, because an ofstream creates no folders.
  std::ofstream(env.app_data_dir()) << "not a folder";
  auto run = env.run({call(1, "get_storage_path"), call(2, "get_projects"), call(3, "exit_application")});
  EXPECT_EQ(run.exit_code, 101);
  ASSERT_FALSE(run.stdout_lines.empty());
  EXPECT_EQ(run.stdout_lines.front(), "Main: Starting application...");
  EXPECT_EQ(run.stderr_text.rfind("Failed to setup app: ", 0), 0u) << run.stderr_text;
  // The first newline must also be the last character, which means exactly one terminated line.
  // Empty text has already failed the prefix check above.
  EXPECT_EQ(run.stderr_text.find('\n'), run.stderr_text.size() - 1) << "one line: " << run.stderr_text;
  for (int id = 1; id <= 3; ++id) EXPECT_FALSE(run.answer(id)) << "call " << id;
}

TEST(Startup, ClosingMainWithoutRecordingExitsZeroAndAnswersNothingAfter) {
  CmdEnv env;
  // The close is written before the call, so the call arrives when the exit is already under way
  // and must stay unanswered.
  auto run = env.run({R"({"ctl":"window_event","label":"main","kind":"close"})", call(1, "get_storage_path")});
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  auto exits = run.records_with("request");
  ASSERT_FALSE(exits.empty());
  // Only the last request record is compared, so the exit must be the final request, with code 0.
  EXPECT_EQ(exits.back(), (Json{{"request", "exit"}, {"code", 0}}));
  EXPECT_FALSE(run.answer(1));
  EXPECT_TRUE(run.records_with("event").empty());
}

TEST(Startup, ExitApplicationAnswersNullThenEnds) {
  CmdEnv env;
  auto run = env.run({call(1, "exit_application"), call(2, "get_storage_path")});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.ok(1), nullptr);
  EXPECT_FALSE(run.answer(2));
}

TEST(Startup, SecondStartUnminimisesAndFocusesMainWithoutShowing) {
  CmdEnv env;
  auto run = env.run({R"({"ctl":"second_instance","args":["--anything"],"cwd":"/"})"});
  EXPECT_EQ(run.exit_code, 0);
  std::vector<Json> requests;
  for (const auto& r : run.records_with("window")) {
    // Start-up's own "create" records are left out. The rest is compared whole and in order, so an
    // added "show" or a swapped pair fails.
    if (r["request"] != "create") requests.push_back(r);
  }
  EXPECT_EQ(requests, (std::vector<Json>{{{"window", "main"}, {"request", "unminimize"}},
                                         {{"window", "main"}, {"request", "set_focus"}}}));
}

TEST(Startup, MachineIdOptionReplacesTheSystemsId) {
  CmdEnv env;
  // The id is given with blanks and a newline around it, and the answer has neither: surrounding
  // white space is trimmed.
  auto run = env.run({call(1, "get_machine_id_cmd")}, {"--machine-id", "  1234-abcd \n", "--host-name", "box"});
  EXPECT_EQ(run.ok(1), "1234-abcd");
}

}  // namespace
}  // namespace tesmora::e2e

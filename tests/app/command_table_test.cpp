/*
 * Guards the list of commands that the front end can call: how many there are, which run on the
 * main thread, which must have a body, and how a name is looked up.
 */
#include "app/command_table.h"

#include <set>

#include <gtest/gtest.h>

namespace tesmora::app {
namespace {

TEST(CommandTable, HoldsTheSixtySevenCommandsWithNineOnTheMainThread) {
  // Compared as a whole set below, so a command moved to the main thread fails the test just as
  // one moved away from it does. A change of either kind has to be made here too.
  const std::set<std::string_view> main_thread = {
      "exit_application",
      "get_default_backup_zip_filename",
      "get_main_window_unfocused_since_unix",
      "get_recording_status",
      "get_storage_path",
      "is_launch_at_login_supported",
      "open_folder",
      "set_pause_status",
      "stop_recording",
  };
  EXPECT_EQ(command_table().size(), 67u);
  std::set<std::string_view> found_main;
  for (const auto& entry : command_table()) {
    if (entry.runs == Runs::MainThread) found_main.insert(entry.name);
  }
  EXPECT_EQ(found_main, main_thread);
}

TEST(CommandTable, TheApplicationCoresOwnCommandsHaveBodies) {
  for (std::string_view name :
       {"exit_application", "fetch_updater_manifest", "get_machine_id_cmd", "get_main_window_unfocused_since_unix",
        "get_recording_status", "get_storage_path", "get_storage_path_for_id", "is_launch_at_login_supported",
        "open_folder", "set_launch_at_login_enabled", "set_pause_status", "stop_recording"}) {
    // A command may stand in the table with a null handler, so finding the entry is not enough;
    // the handler is checked apart.
    const CommandEntry* entry = find_command(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_NE(entry->handler, nullptr) << name;
  }
}

TEST(CommandTable, LookupIsExact) {
  struct Case {
    std::string_view name;
    bool found;
  };
  // `get_steps` is the beginning of a longer command, and `get_steps_for_project` the beginning of
  // one without being a command itself, so a match by prefix would fail here. Case and blanks
  // count as well.
  for (const auto& c : std::vector<Case>{{"get_steps", true},
                                         {"get_steps_for_project_ids", true},
                                         {"Get_steps", false},
                                         {"get_steps ", false},
                                         {" get_steps", false},
                                         {"get_steps_for_project", false},
                                         {"", false},
                                         {"zzz", false},
                                         {"abandon_edit_lock", true},
                                         {"upload_pdf_template", true}}) {
    const CommandEntry* entry = find_command(c.name);
    EXPECT_EQ(entry != nullptr, c.found) << "'" << c.name << "'";
    if (entry) {
      // Catches a search that stops at a neighbouring entry instead of the one asked for.
      EXPECT_EQ(entry->name, c.name);
    }
  }
  EXPECT_NE(find_command("get_steps"), find_command("get_steps_for_project_ids"));
}

}  // namespace
}  // namespace tesmora::app

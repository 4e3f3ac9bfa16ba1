// The collaboration settings commands, and edits of a team library's guides
// judged by the real lock files of its team folder.

#include <gtest/gtest.h>

#include <fstream>
#include "collaboration/locks.h"
#include "collaboration/project_file.h"
#include "db/queries/project_queries.h"
#include "db/settings.h"
#include "guides/guide_core.h"
#include "util/guarded.h"

namespace tesmora::guides_test {
namespace {

using collaboration::ProjectLock;
using std::chrono::seconds;

// Runs against an untouched core first, where both names are the host's and every notification is
// on, then against values written straight into the settings table, past any command that would
// tidy them.
TEST(CollaborationSettings, DefaultsAndStoredValues) {
  GuideCore core;
  Json settings = core.ok("get_collaboration_settings");
  EXPECT_EQ(settings.dump(), Json({{"libraries", Json::array()},
                                   {"display_name", kHost},
                                   {"initial_display_name", kHost},
                                   {"notify_shared", true},
                                   {"notify_updated", true},
                                   {"notify_deleted", true},
                                   {"machine_id", kMachine}})
                                 .dump());

  // A stored empty name is returned empty; the host name does not step in for it. Only the exact
  // text "true" counts as on, so "TRUE" reads as false.
  ASSERT_TRUE(db::write_setting(core.local(), "collaboration_display_name", "").ok());
  ASSERT_TRUE(db::write_setting(core.local(), "collaboration_notify_shared", "true").ok());
  ASSERT_TRUE(db::write_setting(core.local(), "collaboration_notify_updated", "TRUE").ok());
  ASSERT_TRUE(db::write_setting(core.local(), "collaboration_notify_deleted", "false").ok());
  // The extra "note" key is accepted but left out of the answer, which carries id, name and path
  // only.
  ASSERT_TRUE(db::write_setting(core.local(), "collaborative_libraries_json",
                                R"([{"id":"t1","name":"Team","path":"/srv/team","note":"x"}])")
                  .ok());
  settings = core.ok("get_collaboration_settings");
  EXPECT_EQ(settings["display_name"], "");
  EXPECT_EQ(settings["notify_shared"], true);
  EXPECT_EQ(settings["notify_updated"], false);
  EXPECT_EQ(settings["notify_deleted"], false);
  EXPECT_EQ(settings["libraries"].dump(), R"([{"id":"t1","name":"Team","path":"/srv/team"}])");
  // Text after a complete array spoils the whole value. The command still succeeds and reports no
  // libraries, instead of failing.
  ASSERT_TRUE(db::write_setting(core.local(), "collaborative_libraries_json", "[] trailing").ok());
  EXPECT_EQ(core.ok("get_collaboration_settings")["libraries"], Json::array());
}

// A rename has to reach the stored setting, the name held in memory and the guides in both the
// local and the team pool. Guides are picked by machine id, not by author name, so a guide of
// another machine keeps its name.
TEST(CollaborationSettings, ANewDisplayNameIsTrimmedAndRenamesThisMachinesAuthorship) {
  GuideCore core;
  db::Pool team = core.add_library_pool("team1");
  const std::string mine = core.new_guide("Mine");
  const std::string shared = core.new_guide("Shared", "team1");
  const std::string theirs = core.new_guide("Theirs");
  // Hands this guide to another machine; it must happen before the rename, which would otherwise
  // take the guide for this machine's own.
  exec(core.local(), "UPDATE projects SET author_machine_id = 'other', last_machine_id = 'other' WHERE id = ?",
       {theirs});
  // Query results come back as text, which is why the versions go through stoi before they are
  // compared as numbers.
  const auto version = [&](const db::Pool& pool, const std::string& id) {
    return query(pool, "SELECT collaboration_version FROM projects WHERE id = '" + id + "'")[0][0];
  };
  const std::string before_mine = version(core.local(), mine);

  // The bytes after "Ana" are the UTF-8 form of U+2003, an em space: trimming covers Unicode
  // spaces, not just ASCII ones.
  EXPECT_EQ(core.ok("set_collaboration_display_name", {{"name", "  Ana\xe2\x80\x83"}}), "Ana");
  EXPECT_EQ(*db::read_setting(core.local(), "collaboration_display_name").value(), "Ana");
  EXPECT_EQ(**lock_state(core.state->current_display_name).value(), "Ana");
  // The whole rename raises the guide's version by exactly 2, so a guide at version 3 would end at
  // 5.
  EXPECT_EQ(std::stoi(version(core.local(), mine)), std::stoi(before_mine) + 2);
  EXPECT_EQ(query(core.local(), "SELECT author_name, last_author FROM projects WHERE id = '" + mine + "'"),
            (std::vector<std::vector<std::string>>{{"Ana", "Ana"}}));
  EXPECT_EQ(query(team, "SELECT author_name, last_author FROM projects WHERE id = '" + shared + "'"),
            (std::vector<std::vector<std::string>>{{"Ana", "Ana"}}));
  EXPECT_EQ(query(core.local(), "SELECT last_author FROM projects WHERE id = '" + theirs + "'")[0][0], "host-pc");

  // A name of nothing but spaces counts as no name: the command answers with the host name, and
  // the settings show it from then on.
  EXPECT_EQ(core.ok("set_collaboration_display_name", {{"name", " \t "}}), kHost);
  EXPECT_EQ(core.ok("get_collaboration_settings")["display_name"], kHost);
}

// A team guide's edits are judged by the guide's lock file.
TEST(TeamGuideEdits, TheLockFileDecides) {
  // One row sets up the team folder, then states the command's answer and whether the lock file
  // still exists after it. An edit that goes through normally leaves the file alone, hence the
  // default for lock_left.
  struct Case {
    std::string name;
    std::optional<std::string> lock_file;  // bytes
    std::optional<int32_t> published;      // version in project.json
    std::string answer;                    // "" = the edit goes through
    bool lock_left = true;
  };
  // Expiry is judged against the start time: a lock that ends 60 seconds later is live, while one
  // that ends exactly at the start time has already expired.
  const Timestamp later = start_time() + seconds(60);
  auto lock = [](std::string_view machine, Timestamp expires, bool releasing = false,
                 std::optional<int32_t> version = std::nullopt) {
    return collaboration::serialize_lock(ProjectLock{std::string(machine), "Holder", expires, releasing, version});
  };
  // A releasing lock names the version its holder is handing over. With 40 promised and 39 in
  // project.json the guide stays locked, though the holder is letting go; once 40 is there, the
  // edit passes and the lock file is removed, even before its expiry. A lock file that cannot be
  // parsed is not taken as free: the edit is refused with a request to try again, and the file
  // stays.
  const std::vector<Case> cases = {
      {"no lock file", std::nullopt, std::nullopt, "", false},
      {"another machine's live lock", lock(kOtherMachine, later), std::nullopt, "Project is locked by another user."},
      {"my own lock", lock(kMachine, later), std::nullopt, ""},
      {"another machine's expired lock", lock(kOtherMachine, start_time()), std::nullopt, ""},
      {"unreadable", "{\"machine_id\":", std::nullopt,
       "Project lock file is temporarily unavailable; try again shortly."},
      {"release of version 40 not arrived", lock(kOtherMachine, later, true, 40), 39,
       "Project is locked by another user."},
      {"release of version 40 arrived: cleared", lock(kOtherMachine, later, true, 40), 40, "", false},
  };
  // Each case gets its own core and team folder, so no lock, working copy or version carries over
  // to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuideCore core;
    db::Pool team = core.add_library_pool("team1");
    const fs::path folder = core.register_team_folder("team1");
    const std::string guide = core.new_guide("Shared", "team1");
    // Edits go to the guide's working copy; the cache stands in for it here.
    core.state->pools.working_pools().insert(db::guide_key("team1", guide), team);
    const fs::path lock_path = collaboration::lock_file_path(folder, guide);
    if (c.lock_file) {
      fs::create_directories(lock_path.parent_path());
      // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
      // file before the edit reads it.
      std::ofstream(lock_path) << *c.lock_file;
    }
    // Exports the real guide and changes only its version, so project.json is a complete file. It
    // must be in place before the edit, which compares it with the version in the lock.
    if (c.published) {
      collaboration::ProjectExportData data;
      data.project = db::load_project(core.state->pools.library_pools().get("team1").value(), guide).value().value();
      data.project.collaboration_version = *c.published;
      ASSERT_TRUE(collaboration::write_project_file(folder, guide, data).ok());
    }
    auto answer = core.call("update_project", {{"id", guide}, {"title", "New"}, {"libraryId", "team1"}});
    EXPECT_EQ(answer.ok() ? "" : answer.error(), c.answer);
    EXPECT_EQ(fs::exists(lock_path), c.lock_left);
  }
}

// Two refusals in turn. The first comes with the team folder registered but no working copy open;
// the second with a working copy but a library list that cannot be parsed.
TEST(TeamGuideEdits, WithoutAWorkingCopyOrARegistryTheEditIsRefused) {
  GuideCore core;
  db::Pool team = core.add_library_pool("team1");
  core.register_team_folder("team1");
  const std::string guide = core.new_guide("Shared", "team1");
  // The cache is rebuilt from the team folder at every sync: an edit written
  // there would be lost.
  EXPECT_EQ(core.error("update_project", {{"id", guide}, {"title", "New"}, {"libraryId", "team1"}}),
            "This shared guide is not open for editing on this machine. Open it in the editor first.");
  // With a working copy in place the first refusal no longer applies, so the next answer can only
  // come from the broken library list. There the edit stops, as the team folder that holds the
  // lock file cannot be found, whereas the settings command reads such a list as empty.
  core.state->pools.working_pools().insert(db::guide_key("team1", guide), team);
  ASSERT_TRUE(db::write_setting(core.local(), "collaborative_libraries_json", "[{").ok());
  EXPECT_EQ(core.error("update_project", {{"id", guide}, {"title", "New"}, {"libraryId", "team1"}}),
            "Library not found: team1");
}

}  // namespace
}  // namespace tesmora::guides_test

// Team libraries through the headless driver: the start of a registered
// library over a team folder with leftovers, changes written by another
// process, and connecting and disconnecting folders.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "collaboration/locks.h"
#include "collaboration/project_file.h"
#include "collaboration/team_folder_fixture.h"
#include "db/pool_open.h"
#include "db/settings.h"
#include "e2e/guides/cmd_session.h"
#include "e2e/guides/team_session.h"
#include "support/loopback_http_server.h"
#include "util/atomic_file.h"
#include "util/time.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;
using collaboration_test::guide;
using collaboration_test::put_guide_folder;
using collaboration_test::write_file;

constexpr const char* kUpdated = "collaboration_registry_updated";

void register_library(const fs::path& root, const std::string& id, const fs::path& team) {
  auto pool = db::open_local_pool(root / "data" / "com.tesmora.desktop" / "storage" / "tesmora.db").value();
  const std::string list = Json::array({{{"id", id}, {"name", "Team"}, {"path", team.string()}}}).dump();
  ASSERT_TRUE(db::write_setting(pool, "collaborative_libraries_json", list).ok());
  pool.close();
}

// Written as a synchronisation client does: a temporary name, then a rename.
void arrive(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(write_file_atomically(file, bytes).ok());
}

TEST(TeamLibraryE2E, StartsOverAFolderWithLeftoversThenFollowsAnotherProcessesChanges) {
  test::TempDir root;
  const fs::path team = root.path() / "team";
  const std::string valid = new_uuid_v4();
  collaboration::ProjectExportData data = guide(valid, 3, 2);
  data.project.title = "Valid";
  put_guide_folder(team / "projects" / valid, data, {"0.png", "1.png"});
  write_file(team / "projects" / "abc" / "project.json", "{malformed");
  // An interrupted publish of the valid guide at an older version.
  collaboration::ProjectExportData staged = guide(valid, 1, 0);
  staged.project.title = "Staged";
  put_guide_folder(team / "projects" / (".publish-" + valid + "-" + new_uuid_v4()), staged);
  write_file(team / "library.db-wal", "old");
  write_file(team / "mylibrary.db", "theirs");
  register_library(root.path(), "lib1", team);

  CmdSession s("machine-a", "host-a", {}, {}, root.path());
  EXPECT_EQ(s.wait_for_nth_event(kUpdated, 1), "lib1");
  Json guides = s.ok("get_projects", {{"libraryId", "lib1"}});
  ASSERT_EQ(guides.size(), 1u);
  EXPECT_EQ(guides[0]["id"], valid);
  EXPECT_EQ(guides[0]["title"], "Valid");
  EXPECT_EQ(s.ok("get_steps", {{"projectId", valid}, {"libraryId", "lib1"}}).size(), 2u);
  EXPECT_FALSE(fs::exists(team / "library.db-wal"));
  EXPECT_TRUE(fs::exists(team / "mylibrary.db"));
  // The staging folder of the interrupted publish is gone, nothing else.
  std::vector<std::string> expected = {"abc",
                                       "abc/project.json",
                                       valid,
                                       valid + "/images",
                                       valid + "/images/0.png",
                                       valid + "/images/1.png",
                                       valid + "/project.json"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(collaboration_test::tree(team / "projects"), expected);
  EXPECT_NE(s.stderr_text().find("Skipping sync for project abc: "), std::string::npos) << s.stderr_text();

  // Another process brings a guide: one rebuild, one event.
  const std::string arrived = new_uuid_v4();
  collaboration::ProjectExportData next = guide(arrived, 1, 1);
  next.project.title = "Arrived";
  arrive(team / "projects" / arrived / "images" / "0.png", "png");
  arrive(collaboration::project_json_path(team, arrived), collaboration::project_export_to_pretty_json(next));
  EXPECT_EQ(s.wait_for_nth_event(kUpdated, 2), "lib1");
  guides = s.ok("get_projects", {{"libraryId", "lib1"}});
  EXPECT_EQ(guides.size(), 2u);

  // Then another machine takes a lock: the event again, without a rebuild.
  arrive(
      collaboration::lock_file_path(team, arrived),
      collaboration::serialize_lock({"machine-b", "Bea", parse_timestamp("2999-01-01T00:00:00Z").value(), false, {}}));
  EXPECT_EQ(s.wait_for_nth_event(kUpdated, 3), "lib1");
  guides = s.ok("get_projects", {{"libraryId", "lib1"}});
  bool shown = false;
  for (const Json& g : guides) shown |= g["id"] == arrived && g["lock_display_name"] == "Bea";
  EXPECT_TRUE(shown) << guides.dump();
  EXPECT_EQ(s.finish(), 0);
  s.drain();
  EXPECT_EQ(s.events(kUpdated).size(), 3u);
}

// What an idle library's list keeps of its folder is dropped by any change
// written there, before the change's event: the next listing shows it,
// however soon it comes, and a file written in place as well.
TEST(TeamLibraryE2E, AListingRightAfterAChangeShowsIt) {
  test::TempDir root;
  const fs::path team = root.path() / "team";
  const std::string id = new_uuid_v4();
  put_guide_folder(team / "projects" / id, guide(id, 3, 1));
  register_library(root.path(), "lib1", team);
  CmdSession s("machine-a", "host-a", {}, {}, root.path());
  s.wait_for_nth_event(kUpdated, 1);
  test::LoopbackHttpServer probe(no_content);
  point_probes(s, probe);
  auto holder = [&] {
    const Json guides = s.ok("get_projects", {{"libraryId", "lib1"}});
    return guides.at(0)["lock_display_name"];
  };
  auto availability = [&] { return s.ok("get_shared_guide_availability", {{"libraryId", "lib1"}}).at(0); };
  EXPECT_EQ(holder(), nullptr);
  EXPECT_EQ(holder(), nullptr);
  const auto far = parse_timestamp("2999-01-01T00:00:00Z").value();
  const fs::path lock = collaboration::lock_file_path(team, id);
  for (const std::string name : {"Bea", "Cas", "Dora"}) {
    SCOPED_TRACE(name);
    if (name == "Dora") {
      // In place, as some clients write.
      std::ofstream(lock, std::ios::trunc) << collaboration::serialize_lock({"machine-d", name, far, false, {}});
    } else {
      arrive(lock, collaboration::serialize_lock({"machine-" + name, name, far, false, {}}));
    }
    EXPECT_EQ(holder(), name);
    EXPECT_EQ(holder(), name);
  }
  fs::remove(lock);
  EXPECT_EQ(holder(), nullptr);
  // The guide's file, gone and back.
  EXPECT_EQ(availability()["available"], true);
  fs::rename(team / "projects" / id, root.path() / "away");
  EXPECT_EQ(availability()["reason"], "content_missing");
  fs::rename(root.path() / "away", team / "projects" / id);
  EXPECT_EQ(availability()["available"], true);
}

// Asked by the version of what the page shows, the guide list and the
// availability answer that version alone while they stay the same, and
// the whole list with a new version once they changed; an earlier
// version, or none, gets the whole list.
TEST(TeamLibraryE2E, ListsAskedByVersionAnswerTheVersionAloneUntilTheyChange) {
  test::TempDir root;
  const fs::path team = root.path() / "team";
  const std::string id = new_uuid_v4();
  put_guide_folder(team / "projects" / id, guide(id, 3, 1));
  register_library(root.path(), "lib1", team);
  CmdSession s("machine-a", "host-a", {}, {}, root.path());
  s.wait_for_nth_event(kUpdated, 1);
  test::LoopbackHttpServer probe(no_content);
  point_probes(s, probe);

  struct Asked {
    const char* cmd;
    const char* field;
    std::string version;
    Json list;
  };
  Asked lists[] = {{"get_projects", "projects", "", nullptr},
                   {"get_shared_guide_availability", "availability", "", nullptr}};
  // Asks by the version held; true when the whole list came, which is then
  // held with its version.
  auto ask = [&](Asked& asked, const std::string& since) {
    const Json answer = s.ok(asked.cmd, {{"libraryId", "lib1"}, {"sinceVersion", since}});
    EXPECT_TRUE(answer["version"].is_string()) << answer.dump();
    asked.version = answer["version"];
    if (!answer.contains(asked.field)) {
      EXPECT_EQ(answer.size(), 1u) << answer.dump();
      return false;
    }
    asked.list = answer[asked.field];
    return true;
  };
  for (Asked& asked : lists) {
    SCOPED_TRACE(asked.cmd);
    EXPECT_TRUE(ask(asked, ""));
    ASSERT_EQ(asked.list.size(), 1u);
    // Without the version, the list as before.
    EXPECT_EQ(s.ok(asked.cmd, {{"libraryId", "lib1"}}), asked.list);
  }
  const std::string first_listing = lists[0].version;
  const auto far = parse_timestamp("2999-01-01T00:00:00Z").value();
  struct Case {
    const char* name;
    std::function<void()> change;
    std::optional<bool> projects_change, availability_change;  // none: either may
    std::function<bool(const Json& projects, const Json& availability)> shows;
  };
  const std::vector<Case> cases{
      {"nothing changed", [] {}, false, false, nullptr},
      {"a teammate's lock",
       [&] {
         arrive(collaboration::lock_file_path(team, id),
                collaboration::serialize_lock({"machine-b", "Bea", far, false, {}}));
       },
       true, false, [](const Json& p, const Json&) { return p.at(0)["lock_display_name"] == "Bea"; }},
      {"the guide's file gone", [&] { fs::rename(team / "projects" / id, root.path() / "away"); }, std::nullopt, true,
       [](const Json&, const Json& a) { return a.empty() || a.at(0)["reason"] == "content_missing"; }},
      {"the guide's file back", [&] { fs::rename(root.path() / "away", team / "projects" / id); }, std::nullopt,
       std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const std::optional<bool> expected[] = {c.projects_change, c.availability_change};
    for (int i = 0; i < 2; ++i) {
      const std::string held = lists[i].version;
      const bool changed = ask(lists[i], held);
      if (expected[i]) {
        EXPECT_EQ(changed, *expected[i]) << lists[i].cmd;
      }
      EXPECT_EQ(changed, lists[i].version != held) << lists[i].cmd;
      // Asked again by the version just given: the version alone.
      EXPECT_FALSE(ask(lists[i], lists[i].version)) << lists[i].cmd;
    }
    if (c.shows) {
      EXPECT_TRUE(c.shows(lists[0].list, lists[1].list)) << lists[0].list.dump() << lists[1].list.dump();
    }
  }
  // A version this core never gave, or an earlier one: the whole list.
  for (Asked& asked : lists) {
    SCOPED_TRACE(asked.cmd);
    EXPECT_TRUE(ask(asked, "another core's version"));
  }
  EXPECT_TRUE(ask(lists[0], first_listing));
  EXPECT_EQ(s.finish(), 0);
}

TEST(TeamLibraryE2E, FoldersAreConnectedOnceAndDisconnected) {
  CmdSession s("machine-a", "host-a");
  const fs::path team = s.root() / "shared" / "team";
  fs::create_directories(team);
  fs::create_directory_symlink(team, s.root() / "team-link");

  Json added = s.ok("add_collaboration_library", {{"name", " Ours "}, {"path", team.string()}});
  EXPECT_EQ(added["name"], " Ours ");
  EXPECT_EQ(added["path"], team.string());
  const std::string id = added["id"];
  EXPECT_EQ(s.wait_for_nth_event(kUpdated, 1), id);

  const std::string relative = fs::relative(team, fs::current_path()).string();
  for (const std::string& spelling : {(s.root() / "team-link").string(), relative, (team / ".." / "team").string()}) {
    EXPECT_EQ(s.error("add_collaboration_library", {{"name", "Again"}, {"path", spelling}}),
              "This folder is already connected as a team library.")
        << spelling;
  }
  const Json settings = s.ok("get_collaboration_settings");
  ASSERT_EQ(settings["libraries"].size(), 1u);
  EXPECT_EQ(settings["libraries"][0], added);
  EXPECT_EQ(s.ok("check_team_library_folder", {{"libraryId", id}}), Json({{"path", team.string()}, {"exists", true}}));
  EXPECT_EQ(s.error("check_team_library_folder", {{"libraryId", "nope"}}), "Library not found: nope");

  EXPECT_EQ(s.ok("remove_collaboration_library", {{"id", id}}), nullptr);
  EXPECT_EQ(s.ok("remove_collaboration_library", {{"id", "never-added"}}), nullptr);
  EXPECT_EQ(s.ok("get_collaboration_settings")["libraries"], Json::array());
  EXPECT_EQ(s.error("get_projects", {{"libraryId", id}}), "Library pool not found for ID: " + id);
  // The folder and its cache stay; connected again it is a new library.
  Json again = s.ok("add_collaboration_library", {{"name", "Ours"}, {"path", team.string()}});
  EXPECT_NE(again["id"], id);
  EXPECT_EQ(s.wait_for_nth_event(kUpdated, 2), again["id"]);

  // A folder that cannot be watched: the error, and the list stays as it
  // was, so a second try says the same and nothing is connected.
  const std::string missing = (s.root() / "missing").string();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string error = s.error("add_collaboration_library", {{"name", "Gone"}, {"path", missing}});
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  }
  // The folder of guides inside a team folder, as a folder dialog may hand
  // it back, is not taken for a team folder; an empty one named so may be.
  const fs::path other = s.root() / "shared" / "other";
  fs::create_directories(other / "projects" / "some-guide");
  std::ofstream(other / "projects" / "some-guide" / "project.json") << "{}";
  for (const std::string& spelling : {(other / "projects").string(), (other / "projects").string() + "/"}) {
    EXPECT_EQ(
        s.error("add_collaboration_library", {{"name", "Inside"}, {"path", spelling}}),
        "This is the folder of guides inside a team folder. Choose the team folder that holds it: " + other.string());
  }
  const Json libraries = s.ok("get_collaboration_settings")["libraries"];
  ASSERT_EQ(libraries.size(), 1u);
  EXPECT_EQ(libraries[0]["id"], again["id"]);
  fs::create_directories(s.root() / "shared" / "projects");
  EXPECT_TRUE(
      s.ok("add_collaboration_library", {{"name", "Named so"}, {"path", (s.root() / "shared" / "projects").string()}})
          .contains("id"));
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace
}  // namespace tesmora::e2e

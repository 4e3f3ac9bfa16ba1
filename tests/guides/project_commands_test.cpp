// Listing, creating, retitling and deleting guides.

#include <gtest/gtest.h>

#include <map>

#include "db/storage_layout.h"
#include "guides/guide_core.h"
#include "util/id.h"

namespace tesmora::guides_test {
namespace {

using core::TeamFolderLock;

TEST(CreateProject, AnswersTheNewGuideAsWrittenWithoutReadingItBack) {
  GuideCore core;
  const Json guide = core.ok("create_project", {{"title", "  Padded  "}, {"description", "About"}});
  const std::string id = guide.value("id", "");
  EXPECT_TRUE(is_canonical_uuid(id));
  // Character 14 follows eight digits, a hyphen, four digits and a second hyphen. It is the UUID's
  // version digit.
  EXPECT_EQ(id[14], '4');
  const Json expected = {{"id", id},
                         {"title", "  Padded  "},
                         {"description", "About"},
                         {"created_at", "2024-05-01T10:00:00.250Z"},
                         {"updated_at", "2024-05-01T10:00:00.250Z"},
                         {"theme_id", "default"},
                         {"library_ids", Json::array()},
                         {"step_count", 0},
                         {"is_synced", false},
                         {"author_name", kHost},
                         {"author_machine_id", kMachine},
                         {"last_author", kHost},
                         {"last_machine_id", kMachine},
                         {"collaboration_version", 0},
                         {"lock_machine_id", nullptr},
                         {"lock_display_name", nullptr},
                         {"lock_expires_at", nullptr}};
  // Comparing the dumped text is stricter than comparing values: 0 and 0.0 are equal as JSON
  // numbers but differ as text.
  EXPECT_EQ(guide.dump(), expected.dump());
  // The row spells UTC as "+00:00" while the answer spells it "Z". Both keep the milliseconds and
  // name the same instant.
  EXPECT_EQ(query(core.local(),
                  "SELECT created_at, updated_at, theme_id, is_synced, description, collaboration_version "
                  "FROM projects WHERE id = ?",
                  {id}),
            (std::vector<std::vector<std::string>>{
                {"2024-05-01T10:00:00.250+00:00", "2024-05-01T10:00:00.250+00:00", "default", "0", "About", "0"}}));
  // The list answers the same guide as stored.
  EXPECT_EQ(core.ok("get_projects", {{"libraryId", "local"}}).dump(), Json::array({expected}).dump());
}

TEST(CreateProject, BlankTitlesAreRefusedAndNothingIsInserted) {
  GuideCore core;
  // The last two texts hold a no-break space, an ideographic space and a paragraph separator, so
  // an ASCII-only blank check would let them through. Blankness only decides the refusal: "
  // Padded  " is stored with its spaces in the test above.
  for (const char* title : {"", "   ", "\t\n", "\u00a0\u3000", "\u2029"}) {
    EXPECT_EQ(core.error("create_project", {{"title", title}}), "Title cannot be empty.");
  }
  // The title is valid here, so the refusal comes from the library id alone.
  EXPECT_EQ(core.error("create_project", {{"title", "x"}, {"libraryId", "nope"}}),
            "Library pool not found for ID: nope");
  EXPECT_TRUE(query(core.local(), "SELECT id FROM projects").empty());
}

TEST(GetProjects, ListsNewestFirstWithStepCountsAndLibraryIds) {
  GuideCore core;
  const std::string older = core.new_guide("Older");
  // Without this step both guides would carry the same timestamps, and their order in the list
  // would prove nothing.
  core.clock->advance(std::chrono::seconds(5));
  const std::string newer = core.new_guide("Newer");
  core.add_step(older, 1);
  core.add_step(older, 2);
  // library_ids comes from these link rows. The id is answered as it stands, although no library
  // "lib-a" was added.
  exec(core.local(), "INSERT INTO project_libraries (project_id, library_id) VALUES (?, 'lib-a')", {older});
  const Json list = core.ok("get_projects");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], newer);
  EXPECT_EQ(list[0]["step_count"], 0);
  EXPECT_EQ(list[1]["id"], older);
  EXPECT_EQ(list[1]["step_count"], 2);
  EXPECT_EQ(list[1]["library_ids"], Json::array({"lib-a"}));
}

TEST(GetProjects, LibrariesWithoutARegisteredFolderAnswerTheirRowsUnchanged) {
  GuideCore core;
  core.new_guide("Mine");
  db::Pool team = core.add_library_pool("team1");
  const std::string shared = core.new_guide("Shared", "team1");
  // The lock is written to the row's own columns. With no folder registered there are no lock
  // files to consult, so the list has to answer these columns as they are, even without an expiry
  // time.
  exec(team, "UPDATE projects SET lock_machine_id = 'm-9', lock_display_name = 'Nine' WHERE id = ?", {shared});

  // Library ids match exactly: the capital letter makes "Local" unknown, and an empty id is looked
  // up like any other. Only a null or absent id goes without a lookup error.
  EXPECT_EQ(core.error("get_projects", {{"libraryId", "Local"}}), "Library pool not found for ID: Local");
  EXPECT_EQ(core.error("get_projects", {{"libraryId", ""}}), "Library pool not found for ID: ");
  const Json list = core.ok("get_projects", {{"libraryId", "team1"}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["title"], "Shared");
  EXPECT_EQ(list[0]["lock_machine_id"], "m-9");
  EXPECT_EQ(list[0]["lock_display_name"], "Nine");
  EXPECT_EQ(core.ok("get_projects", {{"libraryId", nullptr}}).size(), 1u);
}

// A team library's list shows the locks of its lock files.
TEST(GetProjects, TeamLibraryListShowsOtherMachinesLocksInForce) {
  // file is the guide's lock file, latest the newest collaboration version the fake service
  // reports, and shown whether the list should present the lock.
  struct Case {
    std::string name;
    std::optional<TeamFolderLock> file;
    std::optional<int32_t> latest;
    bool shown;
  };
  // The expiry is given in seconds from the start time, so 0 expires at the very moment of the
  // listing and a negative value has already expired.
  auto lock = [](std::string_view machine, int seconds, bool releasing = false,
                 std::optional<int32_t> version = std::nullopt) {
    return std::optional(TeamFolderLock{std::string(machine), "Holder", start_time() + std::chrono::seconds(seconds),
                                        releasing, version});
  };
  // An ordinary lock shows only if another machine holds it and it expires later than now, so 0
  // seconds is already too late. A releasing lock shows whoever holds it, this machine included,
  // until the version it names has arrived: with version 5, a known 4 keeps it visible and a known
  // 5 hides it. If either version is missing the lock stays visible, but expiry ends it in every
  // case.
  const std::vector<Case> cases = {
      {"other machine, in force", lock(kOtherMachine, 60), std::nullopt, true},
      {"other machine, expired", lock(kOtherMachine, -60), std::nullopt, false},
      {"other machine, expiring now", lock(kOtherMachine, 0), std::nullopt, false},
      {"own lock", lock(kMachine, 60), std::nullopt, false},
      {"releasing, version 5 not yet seen", lock(kMachine, 60, true, 5), 4, true},
      {"releasing, version 5 seen", lock(kOtherMachine, 60, true, 5), 5, false},
      {"releasing, version 5, nothing known", lock(kOtherMachine, 60, true, 5), std::nullopt, true},
      {"releasing, no version", lock(kOtherMachine, 60, true), 9, true},
      {"releasing, expired", lock(kOtherMachine, -1, true), std::nullopt, false},
      {"no lock file", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuideCore core;
    db::Pool team = core.add_library_pool("team1");
    const auto folder = core.register_team_folder("team1");
    const std::string guide = core.new_guide("Shared", "team1");
    int sweeps = 0;
    bool sweep_held_the_lock = false;
    core::TeamFolderServices services;
    services.sweep_release_locks = [&](const fs::path& f, const db::Pool& p, std::string_view, const platform::Clock&) {
      ++sweeps;
      EXPECT_EQ(f, folder);
      EXPECT_TRUE(p.same_pool(team));
      // A failed try_lock is the sign that the listing already holds library_refresh_lock while
      // the sweep runs.
      sweep_held_the_lock = !core.state->library_refresh_lock.try_lock();
    };
    services.lock_view = [&](const fs::path& f) {
      EXPECT_EQ(f, folder);
      core::TeamFolderLockView view;
      // Answers the lock for this guide's id only, so a lookup with a wrong id would find no lock
      // and fail the visible cases.
      view.own = [&](std::string_view id, Timestamp) { return id == guide ? c.file : std::nullopt; };
      return view;
    };
    services.latest_collaboration_version = [&](const fs::path&, const db::Pool&, std::string_view) {
      return c.latest;
    };
    // The assignment below replaces the whole set of services, so the lock check registered so far
    // is carried over first.
    services.check_lock_file = core.state->team_folder_services.check_lock_file;
    core.state->team_folder_services = services;

    const Json list = core.ok("get_projects", {{"libraryId", "team1"}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(sweeps, 1);
    EXPECT_TRUE(sweep_held_the_lock);
    if (c.shown) {
      // The holder comes from the lock file, not from the row. In the "version 5 not yet seen"
      // case that is this very machine.
      EXPECT_EQ(list[0]["lock_machine_id"], c.file->machine_id);
      EXPECT_EQ(list[0]["lock_display_name"], "Holder");
      EXPECT_EQ(list[0]["lock_expires_at"], format_timestamp_json(c.file->expires_at));
    } else {
      EXPECT_EQ(list[0]["lock_machine_id"], nullptr);
      EXPECT_EQ(list[0]["lock_display_name"], nullptr);
      EXPECT_EQ(list[0]["lock_expires_at"], nullptr);
    }
    // The list of the local library reads no lock file.
    core.ok("get_projects", {{"libraryId", "local"}});
    // Still one sweep: listing the local library added none.
    EXPECT_EQ(sweeps, 1);
  }
}

TEST(GetProjects, AnotherLockFileInForceIsShownBeforeTheGuidesOwnFile) {
  GuideCore core;
  core.add_library_pool("team1");
  core.register_team_folder("team1");
  core.new_guide("Shared", "team1");
  core::TeamFolderServices services;
  services.lock_view = [&](const fs::path&) {
    core::TeamFolderLockView view;
    // Stands for a lock file in force other than the guide's own. It receives this machine's id
    // and the core's current time, which it needs to judge whose lock it is and whether it still
    // holds.
    view.current = [&](std::string_view, std::string_view machine, Timestamp now) {
      EXPECT_EQ(machine, kMachine);
      EXPECT_EQ(now, core.clock->now());
      return std::optional(TeamFolderLock{"m-2", "Second", now + std::chrono::minutes(5), false, std::nullopt});
    };
    // Reaching this fallback fails the test, because a lock found by current has to settle the
    // matter.
    view.own = [](std::string_view, Timestamp) -> std::optional<TeamFolderLock> {
      ADD_FAILURE() << "the lock in force decides";
      return std::nullopt;
    };
    return view;
  };
  services.check_lock_file = core.state->team_folder_services.check_lock_file;
  core.state->team_folder_services = services;
  const Json list = core.ok("get_projects", {{"libraryId", "team1"}});
  EXPECT_EQ(list[0]["lock_machine_id"], "m-2");
  // The start time 10:00:00.250 plus the five minutes given by the fake.
  EXPECT_EQ(list[0]["lock_expires_at"], "2024-05-01T10:05:00.250Z");
}

TEST(UpdateProject, StoresTitleAndDescriptionAsSent) {
  GuideCore core;
  const std::string guide = core.new_guide("Old");
  core.ok("update_project", {{"id", guide}, {"title", " New "}, {"description", "D"}});
  EXPECT_EQ(query(core.local(), "SELECT title, description FROM projects"),
            (std::vector<std::vector<std::string>>{{" New ", "D"}}));
  // An update accepts the empty title that create_project refuses, and a null description clears
  // the column to SQL NULL.
  core.ok("update_project", {{"id", guide}, {"title", ""}, {"description", nullptr}});
  // Version 2 counts the two updates so far, one each.
  EXPECT_EQ(query(core.local(), "SELECT title, description, collaboration_version FROM projects"),
            (std::vector<std::vector<std::string>>{{"", "NULL", "2"}}));
  // An id that names no guide changes nothing and still answers null.
  EXPECT_EQ(core.ok("update_project", {{"id", new_uuid_v4()}, {"title", "x"}}), nullptr);
  // The unknown id raised no version, neither its own nor that of the guide that exists.
  EXPECT_EQ(core.stamp(guide).collaboration_version, 2);
}

TEST(GetProjects, FarTimesFromOtherMachinesNeitherFailTheListNorTheirGuide) {
  GuideCore core;
  const std::string later = core.new_guide("Later");
  const std::string locked = core.new_guide("Locked");
  // Both far dates lie beyond the year 2262, where a signed 64-bit count of nanoseconds since 1970
  // ends. A conversion through such a count would overflow, and one bad row could then fail the
  // whole list.
  exec(core.local(),
       "UPDATE projects SET created_at = '2999-01-01T00:00:00+00:00', updated_at = '2999-01-01T00:00:00+00:00' "
       "WHERE id = ?",
       {later});
  exec(core.local(),
       "UPDATE projects SET lock_machine_id = 'other', lock_display_name = 'Other', "
       "lock_expires_at = '9999-12-31T23:59:59.999999999+00:00' WHERE id = ?",
       {locked});
  const Json list = core.ok("get_projects", {{"libraryId", "local"}});
  ASSERT_EQ(list.size(), 2u);
  // Looked up by title, so the checks do not depend on the order of the list.
  std::map<std::string, Json> by_title;
  for (const Json& guide : list) by_title[guide["title"]] = guide;
  EXPECT_EQ(by_title["Later"]["created_at"], "2999-01-01T00:00:00Z");
  // All nine fractional digits survive, while the whole second above is answered without a
  // fraction.
  EXPECT_EQ(by_title["Locked"]["lock_expires_at"], "9999-12-31T23:59:59.999999999Z");
  core.ok("update_project", {{"id", later}, {"title", "Still later"}});
  // Retitling leaves the stored creation time as the other machine wrote it.
  EXPECT_EQ(query(core.local(), "SELECT title, created_at FROM projects WHERE id = ?", {later}),
            (std::vector<std::vector<std::string>>{{"Still later", "2999-01-01T00:00:00+00:00"}}));
  // The distant expiry counts as a lock in force. Had it wrapped round into the past, the update
  // would have gone through.
  EXPECT_EQ(core.error("update_project", {{"id", locked}, {"title", "x"}}), "Project is locked by another user.");
}

TEST(DeleteProject, RemovesTheRowItsStepsAndItsImagesFolder) {
  GuideCore core;
  const std::string doomed = core.new_guide("Doomed");
  const std::string kept = core.new_guide("Kept");
  core.add_step(doomed, 1, true);
  core.add_step(doomed, 2, true);
  const db::Step kept_step = core.add_step(kept, 1, true);
  // Taken before the deletion, so that a sweep reaching beyond the doomed guide's folder would
  // show as a difference.
  const auto kept_files = files_under(core.storage() / "projects" / kept);

  EXPECT_EQ(core.ok("delete_project", {{"id", doomed}, {"libraryId", "local"}}), nullptr);
  EXPECT_TRUE(query(core.local(), "SELECT id FROM projects WHERE id = ?", {doomed}).empty());
  EXPECT_TRUE(query(core.local(), "SELECT id FROM steps WHERE project_id = ?", {doomed}).empty());
  EXPECT_FALSE(fs::exists(core.storage() / "projects" / doomed));
  EXPECT_EQ(files_under(core.storage() / "projects" / kept), kept_files);
  EXPECT_EQ(core.step_row(kept_step.id), kept_step);
  // Again: nothing left to delete, still null.
  EXPECT_EQ(core.ok("delete_project", {{"id", doomed}}), nullptr);
  EXPECT_EQ(core.order_of(kept).size(), 1u);
}

// A guide leaves its team library: the working copy is closed and published,
// the lock given up, the cached row and the team folder's guide folder gone.
TEST(DeleteProject, TeamGuideClosesAndPublishesItsWorkingCopyFirst) {
  GuideCore core;
  db::Pool team = core.add_library_pool("team1");
  const fs::path folder = core.register_team_folder("team1");
  const std::string guide = core.new_guide("Shared", "team1");
  // The pool and the folder are passed so that the row and the screenshot land in the team library
  // instead of local storage.
  core.add_step(guide, 1, true, &team, &folder);
  const fs::path copy = db::working_db_path(*core.folders, folder.string(), guide).value();
  // The content is no database. It only has to exist at the working copy's path, since the merge
  // is faked and the file is expected to be gone afterwards.
  write_file(copy, "working copy");
  db::Pool working = core.add_library_pool("scratch");
  // Registers an open pool under the guide's key, as if the guide were being edited. Deleting has
  // to find it by that key, close it and drop the entry.
  core.state->pools.working_pools().insert(db::guide_key("team1", guide), working);

  // Records the calls in order, because the sequence matters here as much as the calls themselves.
  std::vector<std::string> calls;
  core.state->team_folder_services.check_lock_file = ([&](db::Connection&, const fs::path& f, std::string_view id,
                                                          std::string_view, const platform::Clock&) -> Status {
    calls.push_back("lock " + std::string(id));
    EXPECT_EQ(f, folder);
    return {};
  });
  core::TeamFolderServices services;
  services.merge_working_db = [&](const platform::Folders&, const fs::path&, std::string_view id,
                                  const db::Pool& pool) -> Status {
    calls.push_back("merge " + std::string(id));
    // The working pool has to be closed before the merge reads the file, so that no connection is
    // still using it. The merge then publishes into the team's pool.
    EXPECT_TRUE(working.is_closed());
    EXPECT_TRUE(pool.same_pool(team));
    // The failure does not stop the deletion: the command still answers null, and the copy, the
    // row and the folder all go.
    return err("merge failed");  // dropped
  };
  services.release_own_edit_lock = [&](const fs::path&, std::string_view id, std::string_view machine) -> Status {
    calls.push_back("release " + std::string(id) + " " + std::string(machine));
    return {};
  };
  services.check_lock_file = core.state->team_folder_services.check_lock_file;
  core.state->team_folder_services = services;

  EXPECT_EQ(core.ok("delete_project", {{"id", guide}, {"libraryId", "team1"}}), nullptr);
  // The lock check comes first so that a refusal precedes any change. The edit lock is given up
  // only after the merge, so the guide stays held while its working copy is published.
  EXPECT_EQ(calls, (std::vector<std::string>{"lock " + guide, "merge " + guide,
                                             "release " + guide + " " + std::string(kMachine)}));
  EXPECT_FALSE(core.state->pools.working_pools().contains(db::guide_key("team1", guide)));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(query(team, "SELECT id FROM projects").empty());
  EXPECT_FALSE(fs::exists(folder / "projects" / guide));
}

TEST(DeleteProject, RefusalsLeaveTheGuideAndItsFiles) {
  GuideCore core;
  db::Pool team = core.add_library_pool("team1");
  core.add_library_pool("team2");  // open, but no longer registered
  const fs::path folder = core.register_team_folder("team1");
  const std::string guide = core.new_guide("Shared", "team1");
  const std::string other = core.new_guide("Other", "team2");
  core.add_step(guide, 1, true, &team, &folder);
  // Refuses each guide as if another machine held its lock.
  core.state->team_folder_services.check_lock_file =
      ([](db::Connection&, const fs::path&, std::string_view, std::string_view, const platform::Clock&) -> Status {
        return err(std::string(db::kProjectLocked));
      });
  const auto files = files_under(folder);

  EXPECT_EQ(core.error("delete_project", {{"id", guide}, {"libraryId", "team1"}}),
            "Project is locked by another user.");
  // team2 has an open pool, so it passes the pool lookup and fails for want of a registered
  // folder. team3 has no pool and fails one step earlier, with a different text.
  EXPECT_EQ(core.error("delete_project", {{"id", other}, {"libraryId", "team2"}}), "Library not found: team2");
  EXPECT_EQ(core.error("delete_project", {{"id", guide}, {"libraryId", "team3"}}),
            "Library pool not found for ID: team3");
  EXPECT_EQ(query(team, "SELECT id FROM projects"), (std::vector<std::vector<std::string>>{{guide}}));
  // Together with the row check above, this shows that the refused deletion removed neither the
  // database entry nor a file in the team folder.
  EXPECT_EQ(files_under(folder), files);
}

}  // namespace
}  // namespace tesmora::guides_test

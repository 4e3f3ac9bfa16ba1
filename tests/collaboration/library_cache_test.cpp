// The team library's cache: synchronised from the team folder, the clean-up
// when a library opens, and the settling of working copies left behind.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "collaboration/guide_rows.h"
#include "collaboration/library_cache.h"
#include "collaboration/library_harness.h"
#include "collaboration/locks.h"
#include "collaboration/path_match.h"
#include "collaboration/working_copy.h"
#include "db/pool_settings.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_queries.h"
#include "util/file_identity.h"

namespace tesmora::collaboration_test {
namespace {

using namespace collaboration;

// Every row of the cache's two tables as text.
std::string dump(const db::Pool& pool) {
  std::string out;
  const auto guides = db::list_projects(pool).value();
  for (const auto& guide : guides) {
    out += db::models::project_to_json(guide).dump() + "\n";
    const auto steps = db::load_steps(pool, guide.id).value();
    for (const auto& step : steps) out += "  " + db::models::step_to_json(step).dump() + "\n";
  }
  return out;
}

std::vector<std::string> cached_titles(const db::Pool& pool) {
  std::vector<std::string> out;
  const auto guides = db::list_projects(pool).value();
  for (const auto& guide : guides) out.push_back(guide.title);
  std::sort(out.begin(), out.end());
  return out;
}

struct StderrCapture {
  StderrCapture() { testing::internal::CaptureStderr(); }
  std::string text() { return testing::internal::GetCapturedStderr(); }
};

TEST(SyncLibraryCache, MirrorsTheFolderAndLeavesProtectedAndPublishingGuidesAlone) {
  LibraryHarness h;
  const std::string valid = new_uuid_v4(), gone = new_uuid_v4(), guarded = new_uuid_v4(), publishing = new_uuid_v4(),
                    broken = new_uuid_v4(), other = new_uuid_v4();
  ProjectExportData v = guide(valid, 3, 2);
  v.project.title = "Valid";
  put_guide_folder(h.team() / "projects" / valid, v);
  // In the cache but no longer in the folder: removed. Protected or being
  // published: left as they are.
  for (const auto& [id, title] : std::vector<std::pair<std::string, std::string>>{
           {gone, "Gone"}, {guarded, "Guarded"}, {publishing, "Publishing"}, {broken, "Broken old"}}) {
    ProjectExportData data = guide(id, 1);
    data.project.title = title;
    ASSERT_TRUE(upsert_project_export(h.cache, data).ok());
  }
  ProjectExportData guarded_new = guide(guarded, 9);
  guarded_new.project.title = "Guarded new";
  put_guide_folder(h.team() / "projects" / guarded, guarded_new);
  fs::create_directories(h.team() / "projects" / (".publish-" + publishing + "-x"));
  write_file(h.team() / "projects" / broken / "project.json", "{\"project\":");
  write_file(h.team() / "projects" / "abc" / "project.json", "{broken");
  fs::create_directories(h.team() / "projects" / "notes (old)");
  // A crafted file whose steps name another guide, and one naming a path.
  ProjectExportData crafted = guide(other, 1);
  crafted.steps[0].project_id = valid;
  put_guide_folder(h.team() / "projects" / other, crafted);
  put_guide_folder(h.team() / "projects" / "escape", guide("../../x", 1));
  put_guide_folder(h.team() / "projects" / (".trash-" + new_uuid_v4()), guide(new_uuid_v4(), 1));

  StderrCapture err;
  ASSERT_TRUE(sync_library_cache(h.team(), h.cache, {guarded}, kMachine, *h.clock).ok());
  const std::string lines = err.text();
  EXPECT_NE(lines.find("Skipping sync for project abc: "), std::string::npos) << lines;
  EXPECT_NE(lines.find("Skipping sync for project " + broken + ": "), std::string::npos) << lines;
  EXPECT_NE(lines.find("Skipping sync for project " + other + ": Step "), std::string::npos) << lines;
  EXPECT_NE(lines.find("Skipping sync for project ../../x: "), std::string::npos) << lines;
  EXPECT_EQ(cached_titles(h.cache), (std::vector<std::string>{"Broken old", "Guarded", "Publishing", "Valid"}));
  EXPECT_EQ(db::load_steps(h.cache, valid).value().size(), 2u);
  EXPECT_TRUE(db::load_steps(h.cache, other).value().empty());

  // A second sync with nothing changed changes nothing.
  const std::string before = dump(h.cache);
  StderrCapture quiet;
  ASSERT_TRUE(sync_library_cache(h.team(), h.cache, {guarded}, kMachine, *h.clock).ok());
  (void)quiet.text();
  EXPECT_EQ(dump(h.cache), before);

  // An empty step list replaces the cached steps.
  v.steps.clear();
  put_guide_folder(h.team() / "projects" / valid, v);
  StderrCapture again;
  ASSERT_TRUE(sync_library_cache(h.team(), h.cache, {}, kMachine, *h.clock).ok());
  (void)again.text();
  EXPECT_TRUE(db::load_steps(h.cache, valid).value().empty());
  EXPECT_EQ(db::load_project(h.cache, guarded).value()->title, "Guarded new");
}

// A sync client's conflict copy beside the guide's own folder holds a
// teammate's edit: it becomes a guide of its own, once its pictures are all
// there, and deleting the original does not bring the copy back under its id.
TEST(SyncLibraryCache, AConflictCopyBecomesAGuideOfItsOwn) {
  LibraryHarness h;
  const std::string id = new_uuid_v4();
  const fs::path projects = h.team() / "projects";
  ProjectExportData ours = guide(id, 3, 2);
  ours.project.title = "Quarterly report";
  put_guide_folder(projects / id, ours, {"0.png", "1.png"});
  ProjectExportData theirs = ours;
  theirs.project.collaboration_version = 4;
  theirs.steps[1].instruction_edited = "Dirk's text";
  const fs::path copy = projects / (id + " (Dirk's conflicted copy 2026-12-16)");
  // One picture has not arrived yet: the copy waits as it is.
  put_guide_folder(copy, theirs, {"0.png"});
  StderrCapture err;
  ASSERT_TRUE(sync_library_cache(h.team(), h.cache, {}, kMachine, *h.clock).ok());
  EXPECT_EQ(cached_titles(h.cache), (std::vector<std::string>{"Quarterly report"}));
  EXPECT_TRUE(fs::exists(copy / "project.json"));

  write_file(copy / "images" / "1.png", "png theirs");
  ASSERT_TRUE(sync_library_cache(h.team(), h.cache, {}, kMachine, *h.clock).ok());
  (void)err.text();
  EXPECT_EQ(cached_titles(h.cache),
            (std::vector<std::string>{"Quarterly report", "Quarterly report (Dirk's conflicted copy 2026-12-16)"}));
  EXPECT_FALSE(fs::exists(copy));
  std::string adopted_id;
  const auto listed = db::list_projects(h.cache).value();
  for (const auto& g : listed) {
    if (g.id != id) adopted_id = g.id;
  }
  ASSERT_TRUE(is_uuid_text(adopted_id));
  EXPECT_EQ(db::load_project(h.cache, id).value()->collaboration_version, 3);
  const auto steps = db::load_steps(h.cache, adopted_id).value();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].instruction_edited, "Dirk's text");
  EXPECT_EQ(steps[1].image_path, "projects/" + adopted_id + "/images/1.png");
  EXPECT_NE(steps[0].id, ours.steps[0].id);
  EXPECT_EQ(read_file(projects / adopted_id / "images" / "1.png"), "png theirs");
  EXPECT_EQ(read_file(projects / id / "images" / "1.png"), "png 1.png");

  // The original deleted: the copy stays the one guide it became.
  fs::remove_all(projects / id);
  ASSERT_TRUE(sync_library_cache(h.team(), h.cache, {}, kMachine, *h.clock).ok());
  EXPECT_EQ(cached_titles(h.cache), (std::vector<std::string>{"Quarterly report (Dirk's conflicted copy 2026-12-16)"}));

  // A copy named only by the id and a suffix is labelled plainly; an
  // interruption after the adoption leaves a copy that is then removed.
  const std::string second = new_uuid_v4();
  put_guide_folder(projects / second, guide(second, 1));
  const fs::path plain = projects / (second + ".sync-conflict-20261216");
  put_guide_folder(plain, guide(second, 2));
  fs::copy(plain, projects / "kept", fs::copy_options::recursive);
  ASSERT_TRUE(sync_library_cache(h.team(), h.cache, {}, kMachine, *h.clock).ok());
  EXPECT_FALSE(fs::exists(plain));
  fs::rename(projects / "kept", plain);
  ASSERT_TRUE(sync_library_cache(h.team(), h.cache, {}, kMachine, *h.clock).ok());
  EXPECT_FALSE(fs::exists(plain));
  EXPECT_EQ(cached_titles(h.cache),
            (std::vector<std::string>{"Guide " + second.substr(0, 4),
                                      "Guide " + second.substr(0, 4) + " (conflicted copy 20261216)",
                                      "Quarterly report (Dirk's conflicted copy 2026-12-16)"}));
}

// A pass reads again only files that changed; a change another writer made
// to the cache is mirrored from the files again all the same.
TEST(SyncLibraryCache, EveryPassMirrorsTheFilesWhoeverChangedWhat) {
  LibraryHarness h;
  const fs::path projects = h.team() / "projects";
  const std::string a = new_uuid_v4(), b = new_uuid_v4();
  for (const auto& [id, title] : std::vector<std::pair<std::string, std::string>>{{a, "A"}, {b, "B"}}) {
    ProjectExportData data = guide(id, 1, 2);
    data.project.title = title;
    put_guide_folder(projects / id, data);
  }
  // Files written a moment ago are always read; these stand still first.
  for (const std::string& id : {a, b}) {
    while (changed_lately(file_identity(projects / id / "project.json").value())) std::this_thread::yield();
  }
  auto pass = [&] { ASSERT_TRUE(sync_library_cache(h.team(), h.cache, {}, kMachine, *h.clock).ok()); };
  pass();
  pass();
  ASSERT_EQ(cached_titles(h.cache), (std::vector<std::string>{"A", "B"}));

  ProjectExportData changed = guide(a, 2, 1);
  changed.project.title = "A2";
  put_guide_folder(projects / a, changed);
  pass();
  EXPECT_EQ(cached_titles(h.cache), (std::vector<std::string>{"A2", "B"}));
  EXPECT_EQ(db::load_steps(h.cache, a).value().size(), 1u);

  // Another writer of the cache: its rows give way to the file's.
  ProjectExportData stale = guide(b, 7, 0);
  stale.project.title = "Stale";
  ASSERT_TRUE(upsert_project_export(h.cache, stale).ok());
  pass();
  EXPECT_EQ(cached_titles(h.cache), (std::vector<std::string>{"A2", "B"}));
  EXPECT_EQ(db::load_steps(h.cache, b).value().size(), 2u);
  ASSERT_TRUE(db::delete_project_row(h.cache, b).ok());
  pass();
  EXPECT_EQ(cached_titles(h.cache), (std::vector<std::string>{"A2", "B"}));

  fs::remove_all(projects / b);
  pass();
  EXPECT_EQ(cached_titles(h.cache), (std::vector<std::string>{"A2"}));
}

TEST(SyncLibraryCache, AFolderThatCannotBeListedRemovesNothing) {
  LibraryHarness h;
  const std::string id = new_uuid_v4();
  ASSERT_TRUE(upsert_project_export(h.cache, guide(id, 1)).ok());
  write_file(h.team() / "projects", "not a folder");
  ASSERT_TRUE(sync_library_cache(h.team(), h.cache, {}, kMachine, *h.clock).ok());
  EXPECT_TRUE(db::load_project(h.cache, id).value().has_value());
  fs::remove(h.team() / "projects");
  // No projects folder at all: nothing to mirror yet, nothing removed.
  ASSERT_TRUE(sync_library_cache(h.team(), h.cache, {}, kMachine, *h.clock).ok());
  EXPECT_TRUE(db::load_project(h.cache, id).value().has_value());
}

TEST(OpenTeamLibrary, RemovesOldDatabaseFilesAndKeepsEverythingElse) {
  LibraryHarness h;
  for (const char* name : {"library.db-wal", "library.db-shm", "library.db-journal", "library-old.db"}) {
    write_file(h.team() / name, "x");
  }
  for (const char* name : {"mylibrary.db", "library.txt", "library"}) write_file(h.team() / name, "keep");
  fs::create_directories(h.team() / "library.db");
  write_file(h.dir / "elsewhere.db", "x");
  fs::create_symlink(h.dir / "elsewhere.db", h.team() / "library-link.db");
  write_file(h.team() / "working" / "library.db", "old");
  write_file(h.team() / "working" / "library.db-journal", "old");

  open_team_library(*h.app, *h.state, kLibrary, h.team(), h.cache);
  EXPECT_EQ(tree(h.team()),
            (std::vector<std::string>{"library", "library-link.db", "library.db", "library.txt", "mylibrary.db"}));
  EXPECT_TRUE(fs::exists(h.dir / "elsewhere.db"));

  // A working folder holding anything else is the users': kept.
  write_file(h.team() / "working" / "library.db", "old");
  write_file(h.team() / "working" / "notes.txt", "mine");
  StderrCapture err;
  open_team_library(*h.app, *h.state, kLibrary, h.team(), h.cache);
  EXPECT_NE(err.text().find("it holds more than old database files"), std::string::npos);
  EXPECT_TRUE(fs::exists(h.team() / "working" / "notes.txt"));

  // A team folder that is gone: nothing anywhere is touched.
  const auto cached = dump(h.cache);
  open_team_library(*h.app, *h.state, kLibrary, h.dir / "gone", h.cache);
  EXPECT_EQ(dump(h.cache), cached);
}

// A working copy left by an earlier run, as its own guide at `version`,
// built from team version `base`.
void leave_copy(LibraryHarness& h, const std::string& id, int32_t base, int32_t version) {
  ProjectExportData data = guide(id, base, 1);
  put_guide_folder(h.team() / "projects" / id, data);
  auto pool = open_working_db(*h.folders, h.team(), id, h.cache).value();
  data.project.collaboration_version = version;
  data.project.title = "edited";
  ASSERT_TRUE(copy_guide_into(pool, data.project, data.steps).ok());
  pool.close();
}

std::vector<std::string> aside_copies(LibraryHarness& h) {
  std::vector<std::string> out;
  for (const auto& name : tree(h.working_copy("x").parent_path())) {
    if (name.find(".outdated-") != std::string::npos) out.push_back(name.substr(0, 36));
  }
  return out;
}

TEST(ReconcileWorkingCopies, ByTheLockFileAndWithoutLosingEdits) {
  struct Case {
    std::string name;
    std::optional<std::string> lock_holder;
    bool edits;
    std::string line;
    bool merged;
    bool aside;
  };
  const std::vector<Case> cases = {
      {"no lock, no edits", std::nullopt, false, "but no active lock exists, deleting stale local copy...", false,
       false},
      {"no lock, edits", std::nullopt, true, "but no active lock exists, deleting stale local copy...", false, true},
      {"another machine's lock", "machine-other", true,
       "but lock is held by someone else, deleting stale local copy...", false, true},
      {"this machine's lock", std::string(kMachine), true, "Found abandoned working DB for project ", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryHarness h;
    const std::string id = new_uuid_v4();
    leave_copy(h, id, 4, c.edits ? 6 : 4);
    if (c.lock_holder) {
      // Expired: only the holder counts.
      ASSERT_TRUE(write_edit_lock(h.team(), id, {*c.lock_holder, "x", at("2024-05-01T09:00:00Z"), false, {}}).ok());
    }
    testing::internal::CaptureStdout();
    StderrCapture err;
    open_team_library(*h.app, *h.state, kLibrary, h.team(), h.cache);
    const std::string out = testing::internal::GetCapturedStdout();
    (void)err.text();
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(h.working_copy(id)));
    EXPECT_EQ(aside_copies(h), c.aside ? std::vector<std::string>{id} : std::vector<std::string>{});
    EXPECT_EQ(shared_project_version(h.team(), id), c.merged ? 6 : 4);
    EXPECT_EQ(db::load_project(h.cache, id).value()->title, c.merged ? "edited" : "Guide " + id.substr(0, 4));
    EXPECT_EQ(fs::exists(lock_file_path(h.team(), id)), c.lock_holder.has_value());
  }
}

TEST(ReconcileWorkingCopies, LeavesACopyThisRunHasOpenAndOthersItCannotRead) {
  LibraryHarness h;
  const std::string open = new_uuid_v4(), junk = new_uuid_v4();
  leave_copy(h, open, 2, 3);
  auto pool = db::open_working_pool(h.working_copy(open)).value();
  h.state->pools.working_pools().insert(db::guide_key(kLibrary, open), pool);
  write_file(h.working_copy(junk), "");
  write_file(h.working_copy("x").parent_path() / "notes.DB", "");
  testing::internal::CaptureStdout();
  open_team_library(*h.app, *h.state, kLibrary, h.team(), h.cache);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(fs::exists(h.working_copy(open)));
  EXPECT_TRUE(fs::exists(h.working_copy(junk)));
  // The open copy still takes edits that stay in the file.
  auto guide_row = db::load_project(pool, open).value();
  ASSERT_TRUE(guide_row.has_value());
  EXPECT_EQ(guide_row->title, "edited");
  pool.close();
}

// A crash in the middle of an edit leaves a hot journal beside the copy; the
// merge at the next opening rolls it back and publishes the copy as it was.
TEST(ReconcileWorkingCopies, ACopyWithAHotJournalIsMergedAfterRollingBack) {
  LibraryHarness h;
  const std::string id = new_uuid_v4();
  leave_copy(h, id, 1, 2);
  ASSERT_TRUE(write_edit_lock(h.team(), id, {std::string(kMachine), "me", at("2024-05-01T10:10:00Z"), false, {}}).ok());
  const fs::path copy = h.working_copy(id);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto pool = db::Pool::open(db::working_pool_options(copy, false));
    if (!pool.ok()) ::_exit(2);
    auto lease = pool.value().acquire();
    if (!lease.ok()) ::_exit(2);
    (void)(**lease).exec("BEGIN IMMEDIATE");
    (void)(**lease).exec("UPDATE projects SET title = 'half'");
    ::_exit(0);  // no commit, no rollback: the journal stays hot
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  fs::path journal = copy;
  journal += "-journal";
  ASSERT_TRUE(fs::exists(journal));

  testing::internal::CaptureStdout();
  open_team_library(*h.app, *h.state, kLibrary, h.team(), h.cache);
  (void)testing::internal::GetCapturedStdout();
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(shared_project_version(h.team(), id), 2);
  EXPECT_EQ(db::load_project(h.cache, id).value()->title, "edited");
}

// Holding a guide's edit-lock mutex and the refresh lock, the merge and the
// sync finish although every worker of the runtime waits for those locks.
TEST(TeamLibraryLocks, HoldersNeverWaitForTheRuntime) {
  LibraryHarness h(/*runtime_threads=*/1);
  const std::string id = new_uuid_v4();
  leave_copy(h, id, 1, 2);
  auto mutex = h.state->pools.edit_lock_mutex(kLibrary, id);
  std::unique_lock guide_lock(*mutex);
  std::unique_lock refresh(h.state->library_refresh_lock);
  std::promise<void> waiter_done;
  h.app->runtime().spawn("waiter", [&] {
    std::unique_lock wait_refresh(h.state->library_refresh_lock);
    waiter_done.set_value();
  });
  while (h.state->library_refresh_lock.waiting() == 0) std::this_thread::yield();
  auto merged = merge_working_db(*h.folders, h.team(), id, h.cache);
  ASSERT_TRUE(merged.ok()) << merged.error();
  EXPECT_TRUE(sync_library_cache(h.team(), h.cache, {}, kMachine, *h.clock).ok());
  refresh.unlock();
  waiter_done.get_future().wait();
}

}  // namespace
}  // namespace tesmora::collaboration_test

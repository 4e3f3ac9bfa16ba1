// Working copies of shared guides: when a copy is reused or rebuilt, and the
// merge that publishes it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "util/atomic_file.h"
#include "util/read_file.h"

#include "collaboration/guide_rows.h"
#include "collaboration/library_harness.h"
#include "collaboration/working_copy.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_queries.h"

namespace tesmora::collaboration_test {
namespace {

using namespace collaboration;

struct Copy {
  LibraryHarness h;
  std::string id = new_uuid_v4();
  fs::path file() { return h.working_copy(id); }
  void publish(int32_t version, const std::string& title = "Team") {
    ProjectExportData data = guide(id, version, 2);
    data.project.title = title;
    put_guide_folder(h.team() / "projects" / id, data);
  }
  // A copy built from team version `base`, then edited up to `version`.
  void make_copy(int32_t base, int32_t version) {
    publish(base);
    auto pool = open_working_db(*h.folders, h.team(), id, h.cache).value();
    exec(pool, "UPDATE projects SET title = 'Mine', collaboration_version = " + std::to_string(version));
    pool.close();
  }
  static void exec(const db::Pool& pool, const std::string& sql) {
    auto lease = pool.acquire().value();
    ASSERT_TRUE((*lease).exec(sql).ok()) << sql;
  }
  std::optional<db::Project> row(const db::Pool& pool) { return db::load_project(pool, id).value(); }
  std::size_t aside() {
    std::size_t n = 0;
    for (const auto& name : tree(file().parent_path())) n += name.find(".outdated-") != std::string::npos;
    return n;
  }
};

// A copy is reused while the team folder holds the very file it began
// from; any other file in its place (a later, the same or an older
// version) rebuilds it, its edits kept aside.
TEST(OpenWorkingDb, ReusesASoundCopyAndRebuildsAnOutdatedOne) {
  struct Case {
    std::string name;
    int32_t base, version;
    std::optional<int32_t> team;  // another file of that version in place
    std::string title;            // in the copy afterwards
    int32_t copy_version;
    std::size_t aside;
  };
  const std::vector<Case> cases = {
      {"copy 7, team file unchanged", 7, 7, std::nullopt, "Mine", 7, 0},
      {"copy edited to 9, team file unchanged", 7, 9, std::nullopt, "Mine", 9, 0},
      {"copy 5 unedited, team 7: rebuilt", 5, 5, 7, "Team", 7, 0},
      {"copy edited from 5 to 8, team moved to 7: rebuilt, edits kept aside", 5, 8, 7, "Team", 7, 1},
      {"copy 7 unedited, another file of version 7: rebuilt", 7, 7, 7, "Team", 7, 0},
      {"copy edited from 7 to 9, another file of version 7: rebuilt, edits kept aside", 7, 9, 7, "Team", 7, 1},
      {"copy edited from 7 to 9, an older version 6: rebuilt, edits kept aside", 7, 9, 6, "Team", 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Copy copy;
    copy.make_copy(c.base, c.version);
    if (c.team) copy.publish(*c.team);
    auto pool = open_working_db(*copy.h.folders, copy.h.team(), copy.id, copy.h.cache);
    ASSERT_TRUE(pool.ok()) << pool.error();
    EXPECT_EQ(copy.row(pool.value())->title, c.title);
    EXPECT_EQ(copy.row(pool.value())->collaboration_version, c.copy_version);
    EXPECT_EQ(db::load_steps(pool.value(), copy.id).value().size(), 2u);
    pool.value().close();
    EXPECT_EQ(copy.aside(), c.aside);
  }
}

TEST(OpenWorkingDb, BuildsFromTheTeamFolderOrTheCache) {
  // No copy yet: from project.json, lock columns and all as the file holds them.
  Copy from_json;
  ProjectExportData data = guide(from_json.id, 3, 1);
  data.project.is_synced = true;
  data.project.lock_machine_id = "someone";
  put_guide_folder(from_json.h.team() / "projects" / from_json.id, data);
  auto pool = open_working_db(*from_json.h.folders, from_json.h.team(), from_json.id, from_json.h.cache).value();
  EXPECT_EQ(from_json.row(pool)->lock_machine_id, "someone");
  EXPECT_TRUE(from_json.row(pool)->is_synced);
  pool.close();

  // No project.json: from the cache; a zero-byte file is replaced.
  Copy from_cache;
  ASSERT_TRUE(upsert_project_export(from_cache.h.cache, guide(from_cache.id, 4, 3)).ok());
  write_file(from_cache.file(), "");
  pool = open_working_db(*from_cache.h.folders, from_cache.h.team(), from_cache.id, from_cache.h.cache).value();
  EXPECT_EQ(from_cache.row(pool)->collaboration_version, 4);
  EXPECT_EQ(db::load_steps(pool, from_cache.id).value().size(), 3u);
  pool.close();

  // Neither: "Project not found" and no file.
  Copy nowhere;
  auto none = open_working_db(*nowhere.h.folders, nowhere.h.team(), nowhere.id, nowhere.h.cache);
  EXPECT_EQ(none.error(), "Project not found");
  EXPECT_FALSE(fs::exists(nowhere.file()));

  // A sound database without the guide's row is rebuilt, not served: edits
  // made there would vanish at the merge.
  Copy empty;
  empty.publish(2);
  db::create_working_pool(empty.file()).value().close();
  pool = open_working_db(*empty.h.folders, empty.h.team(), empty.id, empty.h.cache).value();
  EXPECT_TRUE(empty.row(pool).has_value());
  pool.close();

  // A project file that names another guide is not this guide's copy.
  Copy foreign;
  put_guide_folder(foreign.h.team() / "projects" / foreign.id, guide(new_uuid_v4(), 1));
  EXPECT_NE(open_working_db(*foreign.h.folders, foreign.h.team(), foreign.id, foreign.h.cache)
                .error()
                .find("holds another guide"),
            std::string::npos);
}

TEST(MergeWorkingDb, PublishesWritesTheCacheAndDeletesTheCopy) {
  Copy copy;
  EXPECT_EQ(merge_working_db(*copy.h.folders, copy.h.team(), copy.id, copy.h.cache).value(), std::nullopt);

  copy.make_copy(3, 5);
  auto merged = merge_working_db(*copy.h.folders, copy.h.team(), copy.id, copy.h.cache);
  ASSERT_TRUE(merged.ok()) << merged.error();
  EXPECT_EQ(merged.value()->title, "Mine");
  EXPECT_EQ(merged.value()->step_count, 2);
  EXPECT_FALSE(fs::exists(copy.file()));
  auto published = read_project_file(copy.h.team() / "projects" / copy.id).value();
  EXPECT_EQ(published.project.title, "Mine");
  EXPECT_EQ(published.project.collaboration_version, 5);
  EXPECT_EQ(copy.row(copy.h.cache)->title, "Mine");
  EXPECT_EQ(db::load_steps(copy.h.cache, copy.id).value(), published.steps);

  // A copy without its guide's row: deleted, nothing published.
  db::create_working_pool(copy.file()).value().close();
  EXPECT_EQ(merge_working_db(*copy.h.folders, copy.h.team(), copy.id, copy.h.cache).value(), std::nullopt);
  EXPECT_FALSE(fs::exists(copy.file()));
}

TEST(MergeWorkingDb, AFailedPublishKeepsTheCopyForTheNextTry) {
  Copy copy;
  copy.make_copy(1, 2);
  const fs::path away = copy.h.dir / "team-away";
  fs::rename(copy.h.team(), away);
  auto failed = merge_working_db(*copy.h.folders, copy.h.team(), copy.id, copy.h.cache);
  EXPECT_EQ(failed.error(),
            "Team folder does not exist: " + copy.h.team().string() + ". It may have been moved or disconnected.");
  EXPECT_TRUE(fs::exists(copy.file()));
  fs::rename(away, copy.h.team());
  ASSERT_TRUE(merge_working_db(*copy.h.folders, copy.h.team(), copy.id, copy.h.cache).ok());
  EXPECT_EQ(shared_project_version(copy.h.team(), copy.id), 2);
}

// Another machine published after this copy was made (its lock had run out):
// the copy's edits are neither published over that version nor lost.
TEST(MergeWorkingDb, EditsOnAnOlderVersionAreKeptAsideNotPublished) {
  Copy copy;
  copy.make_copy(3, 5);
  copy.publish(4, "Theirs");
  auto merged = merge_working_db(*copy.h.folders, copy.h.team(), copy.id, copy.h.cache);
  ASSERT_FALSE(merged.ok());
  EXPECT_NE(merged.error().find("these edits were not published"), std::string::npos) << merged.error();
  EXPECT_EQ(read_project_file(copy.h.team() / "projects" / copy.id).value().project.title, "Theirs");
  EXPECT_FALSE(fs::exists(copy.file()));
  EXPECT_EQ(copy.aside(), 1u);
}

// Opened and closed without an edit: nothing is written to the team
// folder, so a sync client has nothing to upload.
TEST(MergeWorkingDb, ACopyWithoutEditsPublishesNothing) {
  Copy copy;
  copy.make_copy(3, 3);
  const fs::path published = copy.h.team() / "projects" / copy.id / "project.json";
  struct stat before {};
  ASSERT_EQ(::stat(published.c_str(), &before), 0);
  auto merged = merge_working_db(*copy.h.folders, copy.h.team(), copy.id, copy.h.cache);
  ASSERT_TRUE(merged.ok()) << merged.error();
  EXPECT_EQ(merged.value()->collaboration_version, 3);
  struct stat after {};
  ASSERT_EQ(::stat(published.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(read_project_file(published.parent_path()).value().project.title, "Team");
  EXPECT_FALSE(fs::exists(copy.file()));
  EXPECT_EQ(copy.aside(), 0u);
}

// A sync client is still writing the guide's file: the release refuses and
// keeps the copy; once the file is whole the edits go out.
TEST(MergeWorkingDb, AReleaseWaitsForAGuideFileThatIsStillArriving) {
  Copy copy;
  copy.make_copy(3, 5);
  const fs::path published = copy.h.team() / "projects" / copy.id / "project.json";
  const std::string whole = read_whole_file(published).value();
  write_file_atomically(published, whole.substr(0, whole.size() / 2)).value();
  auto refused = merge_working_db(*copy.h.folders, copy.h.team(), copy.id, copy.h.cache);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), kGuideFileArriving);
  EXPECT_TRUE(fs::exists(copy.file()));
  EXPECT_EQ(read_whole_file(published).value(), whole.substr(0, whole.size() / 2));
  write_file_atomically(published, whole).value();
  auto merged = merge_working_db(*copy.h.folders, copy.h.team(), copy.id, copy.h.cache);
  ASSERT_TRUE(merged.ok()) << merged.error();
  EXPECT_EQ(read_project_file(published.parent_path()).value().project.title, "Mine");
  EXPECT_EQ(shared_project_version(copy.h.team(), copy.id), 5);
}

}  // namespace
}  // namespace tesmora::collaboration_test

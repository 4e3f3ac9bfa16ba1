// Watching team folders: the fingerprints the poll compares, and how
// notifications turn into rebuilds and events.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "collaboration/library_harness.h"
#include "collaboration/locks.h"
#include "collaboration/watcher.h"
#include "db/queries/project_queries.h"

namespace tesmora::collaboration_test {
namespace {

using namespace collaboration;

TEST(Fingerprints, LocksAndProjectFiles) {
  test::TempDir dir;
  EXPECT_EQ(lock_fingerprint(dir.path()), "");
  EXPECT_EQ(project_files_fingerprint(dir.path()), "");
  const std::string a = "aaaaaaaa-0000-4000-8000-000000000000", b = "bbbbbbbb-0000-4000-8000-000000000000";
  write_file(lock_file_path(dir.path(), b), serialize_lock({"m2", "Two", at("2024-05-01T10:00:00Z"), true, 4}));
  write_file(lock_file_path(dir.path(), a), serialize_lock({"m1", "One", at("2024-05-01T10:10:00.5Z"), false, {}}));
  EXPECT_EQ(lock_fingerprint(dir.path()),
            a + ":m1:2024-05-01T10:10:00.500Z:false:0|" + b + ":m2:2024-05-01T10:00:00Z:true:4");
  // The display name plays no part; a renewal does.
  write_file(lock_file_path(dir.path(), a), serialize_lock({"m1", "Renamed", at("2024-05-01T10:10:00.5Z"), false, {}}));
  EXPECT_EQ(lock_fingerprint(dir.path()).substr(0, 40), a + ":m1:");
  const std::string before = lock_fingerprint(dir.path());
  write_file(lock_file_path(dir.path(), a), serialize_lock({"m1", "One", at("2024-05-01T10:20:00Z"), false, {}}));
  EXPECT_NE(lock_fingerprint(dir.path()), before);

  put_guide_folder(dir / "projects" / b, guide(b, 1));
  put_guide_folder(dir / "projects" / "copy (1)", guide(a, 2));
  fs::create_directories(dir / "projects" / "empty");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "projects" / b / "project.json").c_str(), &st), 0);
  const std::string item_b = b + ":" + std::to_string(st.st_mtim.tv_sec) + ":" + std::to_string(st.st_size);
  const std::string print = project_files_fingerprint(dir.path());
  EXPECT_EQ(print.substr(0, 37), a + ":");
  EXPECT_NE(print.find("|" + item_b), std::string::npos) << print;
  // Renamed to a trash folder, the guide drops out.
  fs::rename(dir / "projects" / b, dir / "projects" / (".trash-" + b + "-1"));
  EXPECT_EQ(project_files_fingerprint(dir.path()).find(b), std::string::npos);
}

TEST(LibraryWatcher, NotificationsBecomeOneRebuildOrOneLockEvent) {
  LibraryHarness h;
  auto handle = start_library_watcher(*h.app, std::string(kLibrary), h.team());
  ASSERT_TRUE(handle.ok()) << handle.error();
  const std::string id = new_uuid_v4();
  // Neither a text file nor an extension in capitals starts anything.
  h.watcher->fire(h.team(), {{h.team() / "notes.txt"}, std::nullopt});
  h.watcher->fire(h.team(), {{h.team() / "projects" / "X.JSON", h.team() / "locks" / "Y.LOCK"}, std::nullopt});

  write_file(lock_file_path(h.team(), id), serialize_lock({"m2", "Two", at("2999-01-01T00:00:00Z"), false, {}}));
  h.watcher->fire(h.team(), {{h.team() / "a.txt", lock_file_path(h.team(), id)}, std::nullopt});
  h.wait_events(1);
  EXPECT_FALSE(db::load_project(h.cache, id).value().has_value());

  ProjectExportData data = guide(id, 1);
  put_guide_folder(h.team() / "projects" / id, data);
  for (int i = 0; i < 5; ++i) {
    h.watcher->fire(h.team(), {{project_json_path(h.team(), id), lock_file_path(h.team(), id)}, std::nullopt});
  }
  h.wait_events(2);
  EXPECT_TRUE(db::load_project(h.cache, id).value().has_value());
  EXPECT_EQ(h.events[0]["event"], "collaboration_registry_updated");
  EXPECT_EQ(h.events[1]["payload"], kLibrary);

  // Dropping the handle stops the file watcher.
  handle.value().reset();
  EXPECT_EQ(h.watcher->live_watches(), 0u);
}

// A rebuild that cannot claim the library in time gives up before reading
// the folder; the poll reads it later, even when the change leaves the
// fingerprint as it was (another version of the same size and second).
TEST(LibraryWatcher, AChangeWhoseRebuildGaveUpIsReadLater) {
  LibraryHarness h;
  const std::string id = new_uuid_v4();
  ProjectExportData data = guide(id, 1);
  data.project.title = "Ana's text";
  put_guide_folder(h.team() / "projects" / id, data);
  auto handle = start_library_watcher(*h.app, std::string(kLibrary), h.team());
  ASSERT_TRUE(handle.ok()) << handle.error();
  h.watcher->fire(h.team(), {{project_json_path(h.team(), id)}, std::nullopt});
  h.wait_events(1);
  ASSERT_EQ(db::load_project(h.cache, id).value()->title, "Ana's text");

  // Another machine's version while the library stays claimed.
  ASSERT_TRUE(h.state->syncing_libraries.insert(std::string(kLibrary)));
  struct stat before {};
  ASSERT_EQ(::stat(project_json_path(h.team(), id).c_str(), &before), 0);
  const std::string print = project_files_fingerprint(h.team());
  data.project.title = "Ben's text";
  data.project.collaboration_version = 2;
  put_guide_folder(h.team() / "projects" / id, data);
  const timespec times[2] = {before.st_mtim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, project_json_path(h.team(), id).c_str(), times, 0), 0);
  ASSERT_EQ(project_files_fingerprint(h.team()), print);
  h.watcher->fire(h.team(), {{project_json_path(h.team(), id)}, std::nullopt});
  h.wait_events(2);
  EXPECT_EQ(db::load_project(h.cache, id).value()->title, "Ana's text");

  h.state->syncing_libraries.erase(std::string(kLibrary));
  h.wait_events(3);
  EXPECT_EQ(db::load_project(h.cache, id).value()->title, "Ben's text");
}

TEST(LibraryWatcher, AFolderThatCannotBeWatchedIsAnError) {
  LibraryHarness h;
  h.watcher->fail_next("No such file or directory: /gone");
  EXPECT_EQ(start_library_watcher(*h.app, "lib1", h.dir / "gone").error(), "No such file or directory: /gone");
}

}  // namespace
}  // namespace tesmora::collaboration_test

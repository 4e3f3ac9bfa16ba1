// Taking, renewing, abandoning and releasing edit locks in-process, for the
// cases the two-machine run does not reach.

#include <gtest/gtest.h>

#include "collaboration/connectivity.h"
#include "collaboration/edit_locks.h"
#include "collaboration/guide_moves.h"
#include "collaboration/guide_rows.h"
#include "collaboration/library_harness.h"
#include "collaboration/locks.h"
#include "collaboration/set_aside_edits.h"
#include "collaboration/working_copy.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_queries.h"
#include "support/loopback_http_server.h"
#include "util/read_file.h"

namespace tesmora::collaboration_test {
namespace {

using namespace collaboration;
using std::chrono::seconds;

// A library with one shared guide at version 4, online.
struct Shared {
  test::LoopbackHttpServer probe{[](const test::HttpRequest&) {
    return test::HttpResponse{204, "No Content", {}, ""};
  }};
  LibraryHarness h;
  std::string id = new_uuid_v4();
  Shared() {
    forget_connectivity();
    (void)db::write_setting(h.state->pools.local_pool(), kConnectivityCheckKey, probe.url("/check"));
    ProjectExportData data = guide(id, 4, 1);
    put_guide_folder(h.team() / "projects" / id, data);
    (void)upsert_project_export(h.cache, data);
  }
  ~Shared() { forget_connectivity(); }
  Result<bool> acquire() { return acquire_edit_lock(*h.app, *h.state, std::string(kLibrary), id); }
  bool editing() { return h.state->pools.working_pools().contains(db::guide_key(kLibrary, id)); }
  void lock(const ProjectLock& l) { write_file(lock_file_path(h.team(), id), serialize_lock(l)); }
  Timestamp now() { return h.clock->now(); }
};

TEST(AcquireEditLock, FirstTakeRenewalAndWhatStandsInTheWay) {
  {
    Shared s;
    EXPECT_EQ(s.acquire().value(), true);
    EXPECT_TRUE(s.editing());
    auto written = read_lock_as_written(s.h.team(), s.id).value();
    EXPECT_EQ(written.display_name, "host");  // no display name set
    EXPECT_EQ(written.expires_at, s.now() + seconds(600));
    s.h.clock->advance(seconds(30));
    EXPECT_EQ(s.acquire().value(), true);  // renewal
    EXPECT_EQ(read_lock_as_written(s.h.team(), s.id)->expires_at, s.now() + seconds(600));
  }
  {
    // A teammate's release of version 5 is on its way: not yet.
    Shared s;
    s.lock({"other", "Bea", s.now() + seconds(300), true, 5});
    EXPECT_EQ(s.acquire().value(), false);
    EXPECT_TRUE(read_lock_as_written(s.h.team(), s.id)->releasing);
    // Once version 5 has arrived, the finished release lock goes.
    ProjectExportData v5 = guide(s.id, 5, 1);
    put_guide_folder(s.h.team() / "projects" / s.id, v5);
    (void)upsert_project_export(s.h.cache, v5);
    EXPECT_EQ(s.acquire().value(), true);
    EXPECT_EQ(read_lock_as_written(s.h.team(), s.id)->machine_id, kMachine);
  }
  {
    Shared s;
    write_file(lock_file_path(s.h.team(), s.id), "{not json");
    EXPECT_EQ(s.acquire().error(),
              "Failed to write edit lock: Project lock file is temporarily unavailable; try again shortly.");
  }
  {
    // A renewal finds a teammate's lock in its place: the copy is dropped,
    // its edits kept aside.
    Shared s;
    ASSERT_TRUE(s.acquire().value());
    auto pool = s.h.state->pools.working_pools().get(db::guide_key(kLibrary, s.id)).value();
    {
      auto lease = pool.acquire().value();
      ASSERT_TRUE((*lease).exec("UPDATE projects SET collaboration_version = collaboration_version + 1").ok());
    }
    s.lock({"other", "Bea", s.now() + seconds(60), false, {}});
    EXPECT_EQ(s.acquire().value(), false);
    EXPECT_FALSE(s.editing());
    EXPECT_FALSE(fs::exists(s.h.working_copy(s.id)));
    bool aside = false;
    for (const auto& name : tree(s.h.working_copy(s.id).parent_path()))
      aside |= name.find(".outdated-") != std::string::npos;
    EXPECT_TRUE(aside);
  }
  {
    Shared s;
    EXPECT_EQ(acquire_edit_lock(*s.h.app, *s.h.state, std::string(kLibrary), "../x").error(),
              "Invalid identifier format.");
  }
}

// Edits that another machine's lock left unpublished: the page hears of
// them with the text to show, and they come back as a local guide.
TEST(SetAsideEdits, AreToldAndComeBackAsALocalGuide) {
  Shared s;
  ASSERT_TRUE(s.acquire().value());
  auto pool = s.h.state->pools.working_pools().get(db::guide_key(kLibrary, s.id)).value();
  {
    auto lease = pool.acquire().value();
    ASSERT_TRUE((*lease).exec("UPDATE steps SET instruction_edited = 'My careful text'").ok());
    ASSERT_TRUE((*lease).exec("UPDATE projects SET collaboration_version = collaboration_version + 1").ok());
  }
  EXPECT_EQ(restore_set_aside_edits(*s.h.app, *s.h.state, std::string(kLibrary), s.id).error(), kNoSetAsideEdits);
  s.lock({"other", "Bea", s.now() + seconds(60), false, {}});
  EXPECT_EQ(s.acquire().value(), false);

  std::optional<platform::Json> told;
  {
    std::lock_guard hold(s.h.events_mutex);
    for (const auto& record : s.h.events) {
      if (record["event"] == kEditsSetAsideEvent) told = record["payload"];
    }
  }
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ((*told)["projectId"], s.id);
  EXPECT_EQ((*told)["libraryId"], kLibrary);
  EXPECT_EQ((*told)["title"], "Guide " + s.id.substr(0, 4));
  EXPECT_TRUE((*told)["message"].get<std::string>().starts_with(kTakenOverKeptIn)) << *told;

  auto restored = restore_set_aside_edits(*s.h.app, *s.h.state, std::string(kLibrary), s.id);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(restored->title, "Guide " + s.id.substr(0, 4) + " (my edits)");
  EXPECT_NE(restored->id, s.id);
  const db::Pool& local = s.h.state->pools.local_pool();
  const auto steps = db::load_steps(local, restored->id).value();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].instruction_edited, "My careful text");
  EXPECT_EQ(steps[0].image_path, "projects/" + restored->id + "/images/0.png");
  const fs::path storage = db::storage_dir(*s.h.folders).value();
  EXPECT_EQ(read_file(storage / steps[0].image_path), "png 0.png");
  // The shared guide is as it was, and the kept edits are taken only once.
  EXPECT_EQ(db::load_steps(s.h.cache, s.id).value()[0].instruction_edited, std::nullopt);
  EXPECT_EQ(restore_set_aside_edits(*s.h.app, *s.h.state, std::string(kLibrary), s.id).error(), kNoSetAsideEdits);
  EXPECT_EQ(restore_set_aside_edits(*s.h.app, *s.h.state, std::string(kLibrary), "../x").error(),
            "Invalid identifier format.");
}

TEST(AbandonEditLock, DropsTheCopyAndOnlyThisMachinesLockFiles) {
  Shared s;
  ASSERT_TRUE(s.acquire().value());
  EXPECT_TRUE(abandon_edit_lock(*s.h.app, *s.h.state, std::string(kLibrary), s.id).ok());
  EXPECT_FALSE(s.editing());
  EXPECT_FALSE(fs::exists(s.h.working_copy(s.id)));
  EXPECT_FALSE(fs::exists(lock_file_path(s.h.team(), s.id)));
  // Another machine's lock stays.
  ASSERT_TRUE(s.acquire().value());
  s.lock({"other", "Bea", s.now() + seconds(60), false, {}});
  EXPECT_TRUE(abandon_edit_lock(*s.h.app, *s.h.state, std::string(kLibrary), s.id).ok());
  EXPECT_EQ(read_lock_as_written(s.h.team(), s.id)->machine_id, "other");
  // An unknown library: nothing to do, no event.
  const std::size_t events = s.h.event_count();
  EXPECT_TRUE(abandon_edit_lock(*s.h.app, *s.h.state, "nope", s.id).ok());
  EXPECT_EQ(s.h.event_count(), events);
}

TEST(ReleaseEditLocks, SkipsUnknownLibrariesAndReleasesTwiceListedOnes) {
  Shared s;
  ASSERT_TRUE(s.acquire().value());
  EXPECT_TRUE(release_guide_locks(*s.h.app, *s.h.state, {}, s.id).ok());
  EXPECT_TRUE(s.editing());
  EXPECT_TRUE(release_guide_locks(*s.h.app, *s.h.state, {"nope", "local", std::string(kLibrary)}, s.id).ok());
  EXPECT_FALSE(s.editing());
  auto release = read_lock_as_written(s.h.team(), s.id).value();
  EXPECT_TRUE(release.releasing);
  EXPECT_EQ(release.content_version, 4);
  EXPECT_EQ(release.expires_at, s.now() + seconds(300));
  // Listed again (no working copy now): this machine's release lock goes.
  EXPECT_TRUE(release_guide_locks(*s.h.app, *s.h.state, {std::string(kLibrary)}, s.id).ok());
  EXPECT_FALSE(fs::exists(lock_file_path(s.h.team(), s.id)));
}

// The team folder is gone while this machine holds the lock: the merge is
// tried 15 times (14 waits of 2 s), then the release fails and keeps the copy.
TEST(ReleaseEditLocks, ADisconnectedTeamFolderFailsAfterFifteenAttemptsThenPublishesOnceItIsBack) {
  Shared s;
  ASSERT_TRUE(s.acquire().value());
  // An edit to publish: a copy without edits publishes nothing and so needs
  // no team folder.
  {
    auto pool = s.h.state->pools.working_pools().get(db::guide_key(kLibrary, s.id)).value();
    auto lease = pool.acquire().value();
    ASSERT_TRUE((*lease).exec("UPDATE projects SET collaboration_version = collaboration_version + 1").ok());
  }
  const fs::path away = s.h.dir / "team-away";
  fs::rename(s.h.team(), away);
  const std::size_t events = s.h.event_count();
  testing::internal::CaptureStderr();
  auto released = release_guide_locks(*s.h.app, *s.h.state, {std::string(kLibrary)}, s.id);
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_EQ(released.error(),
            "Failed to merge working db during release_edit_locks after 15 attempts: Team folder "
            "does not exist: " +
                s.h.team().string() + ". It may have been moved or disconnected.");
  EXPECT_NE(lines.find("retrying (1/15): Team folder does not exist"), std::string::npos) << lines;
  EXPECT_NE(lines.find("retrying (14/15)"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("retrying (15/15)"), std::string::npos) << lines;
  EXPECT_EQ(s.h.event_count(), events);
  EXPECT_TRUE(fs::exists(s.h.working_copy(s.id)));
  EXPECT_FALSE(s.editing());
  const std::string key = db::guide_key(kLibrary, s.id);
  EXPECT_TRUE(s.h.state->unpublished_releases.contains(key));
  // Back, the release is tried again in the background and publishes the
  // same copy; the guide then no longer waits.
  fs::rename(away, s.h.team());
  std::unique_lock hold(s.h.events_mutex);
  s.h.events_changed.wait(hold, [&] { return !s.h.state->unpublished_releases.contains(key); });
  hold.unlock();
  EXPECT_FALSE(fs::exists(s.h.working_copy(s.id)));
  EXPECT_EQ(shared_project_version(s.h.team(), s.id), 5);
  EXPECT_TRUE(read_lock_as_written(s.h.team(), s.id)->releasing);
}

TEST(MoveGuides, AFailedCopyLeavesTheGuideInOneLibraryOnly) {
  Shared s;
  // A file where the local guides' folder goes: the copy fails, nothing is
  // left of it, and the move can be tried once more.
  const fs::path storage = s.h.folders->app_data_dir().value() / "storage";
  fs::remove_all(storage / "projects");
  write_file(storage / "projects", "in the way");
  auto moved = move_guide_to_local(*s.h.app, *s.h.state, std::string(kLibrary), s.id);
  EXPECT_FALSE(moved.ok());
  EXPECT_FALSE(db::load_project(s.h.state->pools.local_pool(), s.id).value().has_value());
  EXPECT_TRUE(db::load_project(s.h.cache, s.id).value().has_value());
  EXPECT_TRUE(fs::exists(s.h.team() / "projects" / s.id / "project.json"));
  EXPECT_EQ(read_whole_file(storage / "projects"), "in the way");
  EXPECT_TRUE(fs::is_empty(db::working_dir(*s.h.folders, s.h.team().string()).value()));
  fs::remove(storage / "projects");
  // A file of the guide's name left by an earlier failure is no guide.
  fs::create_directories(storage / "projects");
  write_file(storage / "projects" / s.id, "left over");
  auto retried = move_guide_to_local(*s.h.app, *s.h.state, std::string(kLibrary), s.id);
  ASSERT_TRUE(retried.ok()) << retried.error();
  EXPECT_TRUE(db::load_project(s.h.state->pools.local_pool(), s.id).value().has_value());
  EXPECT_FALSE(db::load_project(s.h.cache, s.id).value().has_value());
  EXPECT_TRUE(fs::exists(storage / "projects" / s.id / "images" / "0.png"));

  // Back again, but another copy of the guide is in the team folder by now.
  put_guide_folder(s.h.team() / "projects" / s.id, guide(s.id, 9));
  EXPECT_EQ(move_guide_to_library(*s.h.app, *s.h.state, std::string(kLibrary), s.id, false).error(),
            "The team folder already holds a guide with this id.");
  EXPECT_TRUE(db::load_project(s.h.state->pools.local_pool(), s.id).value().has_value());
  EXPECT_FALSE(db::load_project(s.h.cache, s.id).value().has_value());
  fs::remove_all(s.h.team() / "projects" / s.id);
  ASSERT_TRUE(move_guide_to_library(*s.h.app, *s.h.state, std::string(kLibrary), s.id, false).ok());
  EXPECT_EQ(read_project_file(s.h.team() / "projects" / s.id).value().project.id, s.id);
  EXPECT_TRUE(fs::exists(s.h.team() / "projects" / s.id / "images" / "0.png"));
  EXPECT_FALSE(fs::exists(storage / "projects" / s.id));
  const fs::path gone = s.h.dir / "gone";
  EXPECT_EQ(ensure_team_folder(gone, false).error(), "LIBRARY_FOLDER_MISSING|" + gone.string());
}

}  // namespace
}  // namespace tesmora::collaboration_test

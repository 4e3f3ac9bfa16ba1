// The inotify folder watcher on real folders.

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "platform/linux/inotify_folder_watcher.h"
#include "support/temp_dir.h"

namespace tesmora::platform::linux_backend {
namespace {

namespace fs = std::filesystem;

// Every path notified so far; a test waits for the ones it expects.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> paths;
  std::vector<std::string> errors;

  void take(const FolderEvent& event) {
    std::lock_guard hold(mutex);
    for (const auto& path : event.paths) paths.insert(path.filename().string());
    if (event.error) errors.push_back(*event.error);
    changed.notify_all();
  }
  void wait_for(const std::string& name) {
    std::unique_lock hold(mutex);
    changed.wait(hold, [&] { return paths.contains(name); });
  }
};

void touch(const fs::path& file) { std::ofstream(file) << "x"; }

TEST(InotifyFolderWatcher, SeesChangesDeepInTheTreeAndInFoldersMadeLater) {
  tesmora::test::TempDir dir;
  const fs::path team = dir / "team";
  fs::create_directories(team / "projects" / "old");
  fs::create_directories(dir / "outside");
  fs::create_directory_symlink(dir / "outside", team / "link");
  Seen seen;
  auto watcher = make_inotify_folder_watcher();
  auto watch = watcher->watch(team, [&](const FolderEvent& event) { seen.take(event); });
  ASSERT_TRUE(watch.ok()) << watch.error();

  touch(team / "projects" / "old" / "a.json");
  seen.wait_for("a.json");
  // A folder made after the start, with a file already in it by the time
  // its own watch is set up, and a file written into it afterwards.
  fs::create_directories(team / "projects" / "new" / "images");
  touch(team / "projects" / "new" / "first.json");
  touch(team / "projects" / "new" / "images" / "deep.png");
  seen.wait_for("first.json");
  seen.wait_for("deep.png");
  // The end marker: everything written before it has been seen by then.
  touch(dir / "outside" / "not-watched.json");
  touch(team / "end.lock");
  seen.wait_for("end.lock");
  std::lock_guard hold(seen.mutex);
  EXPECT_FALSE(seen.paths.contains("not-watched.json"));
  EXPECT_TRUE(seen.errors.empty());
}

// Settled means every change made so far has reached the callback: not
// while one waits in the queue or is being handed over.
TEST(InotifyFolderWatcher, IsSettledOnlyOnceEveryChangeWasHandedOver) {
  tesmora::test::TempDir dir;
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  bool handed = false;
  auto watcher = make_inotify_folder_watcher();
  auto watch = watcher->watch(dir.path(), [&](const FolderEvent& event) {
    std::unique_lock hold(mutex);
    if (event.paths.empty() || event.paths[0].filename() != "held.json") return;
    changed.wait(hold, [&] { return open; });
    handed = true;
    changed.notify_all();
  });
  ASSERT_TRUE(watch.ok());
  EXPECT_TRUE(watch.value()->settled());
  touch(dir / "held.json");
  // Queued with the write itself, then held in the callback.
  EXPECT_FALSE(watch.value()->settled());
  {
    std::unique_lock hold(mutex);
    open = true;
    changed.notify_all();
    changed.wait(hold, [&] { return handed; });
  }
  while (!watch.value()->settled()) std::this_thread::yield();
  EXPECT_TRUE(watch.value()->settled());
}

TEST(InotifyFolderWatcher, AMissingFolderIsAnErrorAndDroppingAWatchEndsIt) {
  tesmora::test::TempDir dir;
  auto watcher = make_inotify_folder_watcher();
  auto missing = watcher->watch(dir / "none", [](const FolderEvent&) {});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos);

  Seen seen;
  auto watch = watcher->watch(dir.path(), [&](const FolderEvent& event) { seen.take(event); });
  ASSERT_TRUE(watch.ok());
  touch(dir / "one.json");
  seen.wait_for("one.json");
  watch.value().reset();  // joins the watcher's thread
  touch(dir / "two.json");
  std::lock_guard hold(seen.mutex);
  EXPECT_FALSE(seen.paths.contains("two.json"));
}

}  // namespace
}  // namespace tesmora::platform::linux_backend

/*
 * Sets up everything in the constructor, so a test can use the app as soon as the object exists.
 * The library is first saved in the settings of the local database, then its cache pool is opened,
 * and both pools go into one state that the app and the test share. Records from the shell land in
 * a locked list, whose length a test can read or wait on.
 */
#pragma once

// The core in-process around one registered team library: a real local
// database, the library's cache, its team folder and the working-copy
// folder, with the platform doubles (manual clock, fixed identity, folders
// under a temporary folder, a headless shell that keeps the events).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "collaboration/edit_check.h"
#include "collaboration/team_folder_fixture.h"
#include "core/app.h"
#include "core/library_registry.h"
#include "core/state.h"
#include "db/pool_open.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "platform/testing/fake_folders.h"
#include "platform/testing/fixed_identity.h"
#include "platform/testing/headless_shell.h"
#include "platform/testing/manual_clock.h"
#include "platform/testing/manual_folder_watcher.h"
#include "support/temp_dir.h"

namespace tesmora::collaboration_test {

inline constexpr std::string_view kMachine = "machine-self";
inline constexpr std::string_view kLibrary = "lib1";

class LibraryHarness {
 public:
  explicit LibraryHarness(std::size_t runtime_threads = 4)
      : clock(std::make_shared<platform::testing::ManualClock>(at("2024-05-01T10:00:00Z"))),
        folders(std::make_shared<platform::testing::FakeFolders>(dir.path() / "xdg")),
        watcher(std::make_shared<platform::testing::ManualFolderWatcher>()),
        shell([this](const platform::Json& record) {
          // Records can come in while a test thread reads the list, hence the lock. A record
          // without an "event" key is not kept; it still wakes a waiter, which then checks its
          // count again.
          std::lock_guard hold(events_mutex);
          if (record.contains("event")) events.push_back(record);
          events_changed.notify_all();
        }) {
    platform::Services services;
    services.clock = clock;
    services.folders = folders;
    services.identity = std::make_shared<platform::testing::FixedIdentity>(std::string(kMachine), "host");
    services.folder_watcher = watcher;
    app = std::make_unique<core::App>(shell, std::move(services), runtime_threads);
    fs::create_directories(team());
    auto local = db::open_local_pool(dir.path() / "tesmora.db").value();
    collaboration::CollaborativeLibrary library{std::string(kLibrary), "Team", team().string()};
    (void)db::write_setting(local, collaboration::kLibrariesKey, collaboration::library_list_to_json({library}));
    core::AppStateInit init;
    init.local_pool = local;
    init.recorder = std::make_shared<recorder::RecorderShared>();
    init.team_folder_services = collaboration::team_folder_services();
    // The pool is stored under the library's id for the app and in `cache` for the test, so both
    // work on the same database.
    init.library_pools[std::string(kLibrary)] = cache = db::open_library_cache_pool(*folders, team().string()).value();
    state = std::make_shared<core::AppState>(std::move(init));
    app->manage(state);
  }

  fs::path team() const { return dir.path() / "team"; }
  fs::path working_copy(const std::string& id) const {
    return db::working_db_path(*folders, team().string(), id).value();
  }
  std::size_t event_count() {
    std::lock_guard hold(events_mutex);
    return events.size();
  }
  // Waits until `n` events have been sent in all.
  void wait_events(std::size_t n) {
    // There is no time limit, so `n` must be a number that will be reached. It counts from
    // construction: after 2 earlier events, waiting for one more takes n = 3.
    std::unique_lock hold(events_mutex);
    events_changed.wait(hold, [&] { return events.size() >= n; });
  }

  // Members are built in this order and destroyed in reverse: the folder outlives whatever has
  // files open in it, and the mutex, condition and list outlive the shell whose callback uses
  // them.
  test::TempDir dir;
  std::shared_ptr<platform::testing::ManualClock> clock;
  std::shared_ptr<platform::testing::FakeFolders> folders;
  std::shared_ptr<platform::testing::ManualFolderWatcher> watcher;
  std::mutex events_mutex;
  std::condition_variable events_changed;
  std::vector<platform::Json> events;
  platform::testing::HeadlessShell shell;
  std::unique_ptr<core::App> app;
  std::shared_ptr<core::AppState> state;
  db::Pool cache;
};

}  // namespace tesmora::collaboration_test

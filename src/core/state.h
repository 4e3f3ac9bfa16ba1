#pragma once

// The one record of process-wide state. Start-up builds it and registers it
// with the application handle; from then on every command, window event and
// background task borrows it from there. Plain mutexes are always locked
// through lock_state and held only for a short copy or update.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/library_watcher.h"
#include "core/recorder_shared.h"
#include "core/team_folder_services.h"
#include "db/fifo_mutex.h"
#include "db/pool.h"
#include "db/pool_registry.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "util/concurrent_set.h"
#include "util/guarded.h"

namespace tesmora::core {

// What start-up has prepared when it builds the state.
struct AppStateInit {
  db::Pool local_pool;
  std::map<std::string, db::Pool> library_pools;
  std::map<std::string, std::unique_ptr<LibraryWatcher>> library_watchers;
  std::shared_ptr<recorder::RecorderShared> recorder;
  std::vector<platform::MonitorInfo> displays;
  std::optional<std::string> current_display_name;
  TeamFolderServices team_folder_services;
};

struct AppState {
  explicit AppState(AppStateInit init);

  // local_pool, library_pools (library id -> cache pool), working_pools
  // (guide key -> working copy pool) and edit_locks, with the resolvers.
  db::PoolRegistry pools;
  std::shared_ptr<recorder::RecorderShared> recorder;
  // The team-library code's functions, as start-up found them; changed only
  // before commands run (tests put fakes here).
  TeamFolderServices team_folder_services;
  // Team libraries whose synchronisation runs now.
  ConcurrentSet<std::string> syncing_libraries;
  // Guides (guide keys) whose release failed and is tried again in the
  // background until it publishes.
  ConcurrentSet<std::string> unpublished_releases;
  Guarded<std::optional<std::string>> recording_project_id;
  Guarded<std::optional<std::string>> recording_library_id;
  // The monitors as listed at start-up; not refreshed.
  Guarded<std::vector<platform::MonitorInfo>> displays;
  // Unix seconds of the main window's first loss of focus; none while focused.
  Guarded<std::optional<int64_t>> main_unfocused_since;
  Guarded<std::map<std::string, std::unique_ptr<LibraryWatcher>>> library_watchers;
  Guarded<std::optional<std::string>> current_display_name;
  // Serialises refresh work on team libraries; may be held across waits.
  db::FifoMutex library_refresh_lock;
  // One backup, restore, pack export or pack import at a time.
  std::atomic<bool> backup_in_progress{false};
};

// Keeps the time of the first loss of focus until the window is focused
// again. A poisoned mutex is ignored.
void record_main_window_focus(AppState& state, const platform::Clock& clock, bool focused);

// Seconds since the main window lost the focus; 0 while it has it, when the
// clock went back below the stored time, or when the mutex is poisoned.
uint64_t main_window_unfocused_secs(AppState& state, const platform::Clock& clock);

// Refuses while a recording runs or captures are pending (before a backup,
// a restore or a move of guides).
Status ensure_capture_idle(const AppState& state);

}  // namespace tesmora::core

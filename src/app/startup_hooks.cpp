/*
 * Joins start-up to the areas that do the work: most steps pass straight on to the recorder,
 * database, collaboration or backup code. The team libraries take two steps, since
 * open_team_libraries collects the watchers, cache pools and `due` list that start_team_libraries
 * later turns into background tasks.
 */
#include "app/startup_hooks.h"

#include "backup/idle_backup.h"
#include "collaboration/lifecycle.h"
#include "collaboration/watcher.h"
#include "db/export_presets.h"
#include "db/pool_open.h"
#include "recorder/input_hook.h"
#include "recorder/recorder_services.h"

namespace tesmora::app {

Status spawn_input_hook_thread(core::App& app, std::shared_ptr<recorder::RecorderShared> recorder) {
  return recorder::spawn_input_hook_thread(app, std::move(recorder));
}

Status prepare_export_presets(core::App&, const db::Pool& local_pool, const std::filesystem::path& storage_dir) {
  return db::initialize_export_presets(local_pool, storage_dir);
}

OpenedTeamLibraries open_team_libraries(core::App& app, const db::Pool& local_pool) {
  OpenedTeamLibraries opened;
  // A registry that cannot be read counts as no libraries.
  auto libraries = collaboration::read_library_list(local_pool);
  if (!libraries.ok()) return opened;
  for (const auto& library : libraries.value()) {
    // The watcher and the cache stand apart: a watcher that fails does not keep the cache from
    // opening, and one that started stays when the cache fails. The maps may therefore hold
    // different ids.
    if (auto watcher = collaboration::start_library_watcher(app, library.id, library.path); watcher.ok()) {
      opened.watchers[library.id] = std::move(watcher).value();
    }
    auto pool = db::open_library_cache_pool(*app.services().folders, library.path);
    if (!pool.ok()) continue;
    opened.pools[library.id] = pool.value();
    opened.due.push_back({library.id, library.path});
  }
  collaboration::refresh_asset_roots(app, local_pool);
  return opened;
}

void start_team_libraries(core::App& app, const std::vector<TeamLibraryRef>& due) {
  for (const auto& library : due) {
    // Each task holds its own copy of the library, because `due` may be gone when it runs; `app`
    // is held by reference and must outlive the task.
    app.runtime().spawn("start_library_in_background",
                        [&app, library] { collaboration::start_library_in_background(app, library.id, library.path); });
  }
}

std::vector<platform::MonitorInfo> list_monitors(core::App& app) {
  if (!app.services().screen) return {};
  auto monitors = recorder::screen_of(app).list_monitors();
  return monitors.ok() ? std::move(monitors).value() : std::vector<platform::MonitorInfo>{};
}

void spawn_idle_backup_loop(core::App& app) {
  app.runtime().spawn("run_idle_backup_loop", [&app] { backup::run_idle_backup_loop(app); });
}

}  // namespace tesmora::app

#include "app/startup_hooks.h"

#include "backup/idle_backup.h"
#include "db/export_presets.h"
#include "recorder/input_hook.h"
#include "recorder/recorder_services.h"

namespace tesmora::app {

Status spawn_input_hook_thread(App& app, std::shared_ptr<recorder::RecorderShared> recorder) {
  return recorder::spawn_input_hook_thread(app, std::move(recorder));
}

Status prepare_export_presets(App&, const db::Pool& local_pool, const std::filesystem::path& storage_dir) {
  return db::initialize_export_presets(local_pool, storage_dir);
}

OpenedTeamLibraries open_team_libraries(App&, const db::Pool&) { return {}; }

void start_team_libraries(App&, const std::vector<TeamLibraryRef>&) {}

std::vector<platform::MonitorInfo> list_monitors(App& app) {
  if (!app.services().screen) return {};
  auto monitors = recorder::screen_of(app).list_monitors();
  return monitors.ok() ? std::move(monitors).value() : std::vector<platform::MonitorInfo>{};
}

void spawn_idle_backup_loop(App& app) {
  app.runtime().spawn("run_idle_backup_loop", [&app] { backup::run_idle_backup_loop(app); });
}

}  // namespace tesmora::app

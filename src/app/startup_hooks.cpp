#include "app/startup_hooks.h"

namespace tesmora::app {

Status spawn_input_hook_thread(App&, std::shared_ptr<recorder::RecorderShared>) { return {}; }

Status prepare_export_presets(App&, const db::Pool&, const std::filesystem::path&) { return {}; }

OpenedTeamLibraries open_team_libraries(App&, const db::Pool&) { return {}; }

void start_team_libraries(App&, const std::vector<TeamLibraryRef>&) {}

std::vector<platform::MonitorInfo> list_monitors(App&) { return {}; }

void spawn_idle_backup_loop(App&) {}

}  // namespace tesmora::app

#pragma once

// Start-up steps that belong to other areas of the program. initialize_app
// and setup_app call each at its place; an area wires its own code in here.
// Until then a step does nothing (and lists nothing).

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/library_watcher.h"
#include "core/recorder_shared.h"
#include "db/pool.h"
#include "platform/shell.h"
#include "util/result.h"

namespace tesmora::app {

// The global input hook: one detached thread for the life of the process. An
// error means the thread could not be created, which is fatal.
Status spawn_input_hook_thread(core::App& app, std::shared_ptr<recorder::RecorderShared> recorder);

// The export presets: template image, bundle loaded or built from the flat
// branding keys, repaired, normalised, stored and mirrored. An error ends
// start-up with its text.
Status prepare_export_presets(core::App& app, const db::Pool& local_pool, const std::filesystem::path& storage_dir);

struct TeamLibraryRef {
  std::string id;
  std::string path;
};

struct OpenedTeamLibraries {
  std::map<std::string, std::unique_ptr<core::LibraryWatcher>> watchers;
  std::map<std::string, db::Pool> pools;
  // The libraries whose cache opened, in list order: each gets a start task.
  std::vector<TeamLibraryRef> due;
};

// The registered team libraries, each watched and with its cache opened.
// Failures concern one library and are absorbed.
OpenedTeamLibraries open_team_libraries(core::App& app, const db::Pool& local_pool);

// After the state is registered: one background start task per library.
void start_team_libraries(core::App& app, const std::vector<TeamLibraryRef>& due);

// The monitors of the screen-capture facility; empty when they cannot be listed.
std::vector<platform::MonitorInfo> list_monitors(core::App& app);

// The automatic backup while the user is away, for the life of the process.
void spawn_idle_backup_loop(core::App& app);

}  // namespace tesmora::app

#pragma once

// A team library on this machine: registered, watched, opened (its cache
// pool) and started (its folder cleaned up and its cache rebuilt). Start-up
// and the add and remove commands move libraries through these stages.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/library_registry.h"
#include "core/library_watcher.h"
#include "core/state.h"
#include "db/pool.h"
#include "util/result.h"

namespace tesmora::collaboration {

inline constexpr std::string_view kAlreadyConnected = "This folder is already connected as a team library.";
inline constexpr std::string_view kGuidesFolderChosen =
    "This is the folder of guides inside a team folder. Choose the team folder that holds it: ";

// The form in which two folder paths are compared: the canonical path
// (links and relative parts resolved) when the folder exists, else the text
// as given.
std::string normalize_library_path(const std::string& path);

// The background start of one library: open_team_library on its cache,
// then "collaboration_registry_updated". Ends quietly when the library's
// pool is gone (removed meanwhile).
void start_library_in_background(core::App& app, const std::string& library_id, const std::string& path);

// The storage folder and every registered team folder: where the page may
// load files from.
void refresh_asset_roots(core::App& app, const db::Pool& local_pool);

Result<CollaborativeLibrary> add_collaboration_library(core::App& app, core::AppState& state, const std::string& name,
                                                       const std::string& path);
Status remove_collaboration_library(core::App& app, core::AppState& state, const std::string& id);

// Stores a watcher under the id; one stored before is stopped.
Status keep_watcher(core::AppState& state, const std::string& id, std::unique_ptr<core::LibraryWatcher> watcher);

}  // namespace tesmora::collaboration

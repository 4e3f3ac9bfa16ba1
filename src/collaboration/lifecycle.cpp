/*
 * Connects and disconnects team libraries by keeping four things in step under one library id: the
 * saved list, the asset roots derived from it, the watcher map and the connection pools. Adding
 * saves the list entry first, then starts the watcher and registers the cache pool, and only then
 * queues the background start, which looks that pool up by id. Removal goes through them in the
 * same order and is also the undo of an add that fails half-way, so it may find no watcher or pool
 * for the id.
 */
#include "collaboration/lifecycle.h"

#include <cstdio>
#include <system_error>

#include "collaboration/folder_retry.h"
#include "collaboration/library_cache.h"
#include "collaboration/project_file.h"
#include "collaboration/watcher.h"
#include "core/library_roots.h"
#include "db/pool_open.h"
#include "db/pool_registry.h"
#include "db/storage_layout.h"
#include "util/guarded.h"
#include "util/id.h"
#include "util/text.h"

namespace tesmora::collaboration {
namespace fs = std::filesystem;

std::string normalize_library_path(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return path;
  return core::path_to_text(canonical);
}

void start_library_in_background(core::App& app, const std::string& library_id, const std::string& path) {
  auto state = app.try_state();
  if (!state) return;
  auto pool = state->pools.library_pools().get(library_id);
  if (!pool) return;
  open_team_library(app, *state, library_id, path, *pool);
  // Sent whatever came of the opening, since open_team_library returns no status.
  emit_registry_updated(app, library_id);
}

void refresh_asset_roots(core::App& app, const db::Pool& local_pool) {
  std::vector<fs::path> roots;
  // A storage folder or list that cannot be read only leaves its own roots out; the others are
  // still set.
  if (auto storage = db::storage_dir(*app.services().folders); storage.ok()) roots.push_back(storage.value());
  if (auto libraries = read_library_list(local_pool); libraries.ok()) {
    for (const auto& library : libraries.value()) roots.emplace_back(library.path);
  }
  app.shell().set_asset_roots(std::move(roots));
}

Status keep_watcher(core::AppState& state, const std::string& id, std::unique_ptr<core::LibraryWatcher> watcher) {
  // Declared outside the locked block so that a replaced watcher is destroyed, and its thread
  // joined, after the lock is released.
  std::unique_ptr<core::LibraryWatcher> old;
  {
    auto watchers = TRY(lock_state(state.library_watchers));
    auto it = watchers->find(id);
    if (it != watchers->end()) old = std::move(it->second);
    (*watchers)[id] = std::move(watcher);
  }
  return {};
}

namespace {

// "<team>/projects" holding guide folders, as a folder dialog hands back
// when its list had that folder selected: connected, it would be an empty
// library beside the team's guides.
bool is_guides_folder_of_a_team(const fs::path& folder) {
  // A folder named "projects" that has a "projects" entry of its own passes as a team folder.
  if (folder.filename() != "projects" || entry_exists(folder / "projects")) return false;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (is_real_dir(it->path()) && has_project_file(it->path())) return true;
  }
  return false;
}

}  // namespace

Result<CollaborativeLibrary> add_collaboration_library(core::App& app, core::AppState& state, const std::string& name,
                                                       const std::string& path) {
  fs::path folder = fs::path(path).lexically_normal();
  // A trailing separator leaves an empty filename: "/srv/team/projects/" becomes
  // "/srv/team/projects", so the check below sees "projects". Only the check uses this form; the
  // path is saved as given.
  if (folder.filename().empty()) folder = folder.parent_path();
  if (is_guides_folder_of_a_team(folder)) return err(std::string(kGuidesFolderChosen) + folder.parent_path().string());
  CollaborativeLibrary added{new_uuid_v4(), name, path};
  TRY(update_library_list(state.pools.local_pool(), [&](std::vector<CollaborativeLibrary>& list) -> Status {
    // Compared in canonical form, so a link to a connected folder counts as the same folder.
    const std::string wanted = normalize_library_path(path);
    for (const auto& library : list) {
      if (normalize_library_path(library.path) == wanted) return err(std::string(kAlreadyConnected));
    }
    list.push_back(added);
    return {};
  }));
  refresh_asset_roots(app, state.pools.local_pool());
  // A folder that cannot be watched or whose cache cannot open leaves the
  // saved list as it was before the add.
  auto connected = [&]() -> Status {
    // Inside the lambda, TRY returns to the undo below instead of leaving the whole function with
    // the entry still saved.
    auto watcher = TRY(start_library_watcher(app, added.id, path));
    TRY(keep_watcher(state, added.id, std::move(watcher)));
    db::Pool pool = TRY(db::open_library_cache_pool(*app.services().folders, path));
    state.pools.library_pools().insert(added.id, pool);
    return {};
  }();
  if (!connected) {
    if (auto undone = remove_collaboration_library(app, state, added.id); !undone) {
      // A failed undo is only logged; the caller gets the error that stopped the connection.
      std::fprintf(stderr, "Removing the library that failed to connect: %s\n", undone.error().c_str());
    }
    return connected.release_error();
  }
  app.runtime().spawn("start_added_library",
                      [&app, id = added.id, path] { start_library_in_background(app, id, path); });
  return added;
}

Status remove_collaboration_library(core::App& app, core::AppState& state, const std::string& id) {
  TRY(update_library_list(state.pools.local_pool(), [&](std::vector<CollaborativeLibrary>& list) -> Status {
    std::erase_if(list, [&](const CollaborativeLibrary& library) { return library.id == id; });
    return {};
  }));
  refresh_asset_roots(app, state.pools.local_pool());
  {
    std::unique_ptr<core::LibraryWatcher> old;
    {
      auto watchers = TRY(lock_state(state.library_watchers));
      if (auto it = watchers->find(id); it != watchers->end()) {
        old = std::move(it->second);
        watchers->erase(it);
      }
    }
    // Dropped outside the lock: stopping joins the watcher's thread.
  }
  // The colon ends the id: "ab:" matches the key "ab:7" but not "abc:7".
  const std::string prefix = id + ":";
  for (const std::string& key : state.pools.working_pools().keys()) {
    if (!key.starts_with(prefix)) continue;
    if (auto pool = state.pools.working_pools().remove(key)) pool->close();
  }
  state.pools.library_pools().remove(id);
  return {};
}

}  // namespace tesmora::collaboration

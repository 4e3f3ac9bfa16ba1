#include "collaboration/guide_moves.h"

#include <cstdio>
#include <mutex>
#include <system_error>

#include "app/identity.h"
#include "app/library_roots.h"
#include "backup/full_backup.h"
#include "collaboration/edit_locks.h"
#include "collaboration/folder_retry.h"
#include "collaboration/guide_rows.h"
#include "collaboration/locks.h"
#include "collaboration/project_file.h"
#include "collaboration/set_aside_edits.h"
#include "collaboration/watcher.h"
#include "collaboration/working_copy.h"
#include "commands/guide_frame.h"
#include "db/queries/project_lock.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_queries.h"
#include "db/storage_layout.h"
#include "util/atomic_file.h"
#include "util/id.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;

void emit_moved(app::App& app, const std::string& library_id) {
  emit_registry_updated(app, library_id);
  (void)app.emit("projects_changed", nullptr);
}

// The guide's rows and the folder copied for it, taken out again when a
// later step of the move fails, so the guide stays in one library only and
// the move can be tried again.
class MovedCopy {
 public:
  MovedCopy(const db::Pool& pool, std::string guide_id) : pool_(pool), guide_id_(std::move(guide_id)) {}
  ~MovedCopy() {
    if (kept_) return;
    (void)db::delete_project_row(pool_, guide_id_);
    if (folder_) (void)remove_dir_with_retry(*folder_);
  }
  // A folder that this move creates.
  void made_folder(fs::path folder) { folder_ = std::move(folder); }
  void keep() { kept_ = true; }

 private:
  db::Pool pool_;
  std::string guide_id_;
  std::optional<fs::path> folder_;
  bool kept_ = false;
};

// Folds this machine's working copy into the team library before the move.
Status fold_working_copy(app::App& app, app::AppState& state, const std::string& library_id,
                         const fs::path& team_folder, const std::string& guide_id, const db::Pool& cache) {
  state.pools.close_working_pool(library_id, guide_id);
  auto merged = merge_with_retries(app, team_folder, guide_id, cache, "move_to_local");
  if (merged.ok()) return {};
  if (merged.error().starts_with(kEditsKeptAside)) {
    tell_edits_set_aside(app, library_id, guide_id, cache, merged.error());
    return merged.release_error();
  }
  std::fprintf(stderr, "Failed to merge working db during move_to_local after %d attempts: %s\n", kMergeAttempts,
               merged.error().c_str());
  auto file = db::working_db_path(*app.services().folders, team_folder.string(), guide_id);
  if (file.ok() && entry_exists(file.value())) {
    if (auto reopened = open_working_db(*app.services().folders, team_folder, guide_id, cache); reopened.ok()) {
      state.pools.working_pools().insert(db::guide_key(library_id, guide_id), reopened.value());
    }
  }
  return err("Failed to sync changes immediately due to file locks. Try again in a moment.");
}

}  // namespace

Status move_guide_to_local(app::App& app, app::AppState& state, const std::string& library_id,
                           const std::string& guide_id) {
  TRY(check_identifier(guide_id));
  TRY(backup::ensure_capture_idle(state));
  const db::Pool cache = TRY(state.pools.resolve_library_pool(library_id));
  const std::string machine_id = app::get_machine_id(*app.services().identity);
  auto mutex = state.pools.edit_lock_mutex(library_id, guide_id);
  std::unique_lock hold(*mutex);
  TRY(db::check_project_lock(cache, commands::team_folder_of(state, library_id), guide_id, machine_id,
                             *app.services().clock));
  if (auto team = commands::team_folder_of(state, library_id)) {
    TRY(fold_working_copy(app, state, library_id, *team, guide_id, cache));
  }

  auto guide = TRY(db::load_project(cache, guide_id));
  if (!guide) return err(std::string(db::kProjectNotFound));
  auto steps = TRY(db::load_steps(cache, guide_id));
  const db::Pool& local = state.pools.local_pool();
  TRY(insert_moved_guide(local, *guide, steps));
  MovedCopy copy(local, guide_id);

  const fs::path storage = TRY(db::storage_dir(*app.services().folders));
  const fs::path team = TRY(app::find_collaborative_library(state.pools.local_pool(), library_id));
  const fs::path shared_folder = projects_dir(team) / guide_id;
  const fs::path local_folder = projects_dir(storage) / guide_id;
  if (is_real_dir(shared_folder)) {
    std::error_code ec;
    fs::create_directories(projects_dir(storage), ec);
    if (!entry_exists(local_folder)) copy.made_folder(local_folder);
    TRY(copy_dir_recursive(shared_folder, local_folder));
    copy.keep();
    (void)remove_dir_with_retry(shared_folder);
  }
  copy.keep();
  TRY(db::delete_project_row(cache, guide_id));
  const fs::path project_file = project_json_path(team, guide_id);
  std::error_code ec;
  if (entry_exists(project_file)) fs::remove(project_file, ec);
  if (is_real_dir(project_file.parent_path()) && fs::is_empty(project_file.parent_path(), ec)) {
    fs::remove(project_file.parent_path(), ec);
  }
  if (auto again = commands::team_folder_of(state, library_id)) release_own_edit_lock(*again, guide_id, machine_id);
  emit_moved(app, library_id);
  return {};
}

Status move_guide_to_library(app::App& app, app::AppState& state, const std::string& library_id,
                             const std::string& guide_id, bool create_missing_folder) {
  TRY(check_identifier(guide_id));
  TRY(backup::ensure_capture_idle(state));
  const fs::path team = TRY(app::find_collaborative_library(state.pools.local_pool(), library_id));
  TRY(ensure_team_folder(team, create_missing_folder));
  const db::Pool cache = TRY(state.pools.resolve_library_pool(library_id));
  auto mutex = state.pools.edit_lock_mutex(library_id, guide_id);
  std::unique_lock hold(*mutex);

  const db::Pool& local = state.pools.local_pool();
  auto guide = TRY(db::load_project(local, guide_id));
  if (!guide) return err(std::string(db::kProjectNotFound));
  auto steps = TRY(db::load_steps(local, guide_id));
  // Teammates hear of the guide from who shared it, not from whoever
  // edited it last before.
  guide->last_author = TRY(commands::editing_author(app, state));
  guide->last_machine_id = app::get_machine_id(*app.services().identity);
  const fs::path shared_folder = projects_dir(team) / guide_id;
  // Another guide's folder (or this guide from elsewhere) is never written over.
  if (read_project_file(shared_folder).ok()) return err("The team folder already holds a guide with this id.");

  TRY(insert_moved_guide(cache, *guide, steps));
  MovedCopy copy(cache, guide_id);
  if (!entry_exists(shared_folder)) copy.made_folder(shared_folder);

  const fs::path storage = TRY(db::storage_dir(*app.services().folders));
  const fs::path local_folder = projects_dir(storage) / guide_id;
  if (is_real_dir(local_folder)) {
    std::error_code ec;
    fs::create_directories(projects_dir(team), ec);
    TRY(copy_dir_recursive(local_folder, shared_folder));
  }
  // The project file last, whole or not at all: a teammate's machine that
  // sees it sees the images too.
  TRY(create_dirs_with_retry(shared_folder));
  TRY(write_file_atomically(shared_folder / "project.json", project_export_to_pretty_json({*guide, steps})));
  copy.keep();

  TRY(db::delete_project_row(local, guide_id));
  // The local folder goes only once its row is gone, so a guide left local
  // by a failure keeps its screenshots.
  if (is_real_dir(local_folder)) (void)remove_dir_with_retry(local_folder);
  emit_moved(app, library_id);
  return {};
}

}  // namespace tesmora::collaboration

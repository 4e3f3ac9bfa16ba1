#include "collaboration/guide_moves.h"

#include <cstdio>
#include <mutex>
#include <system_error>

#include "collaboration/availability.h"
#include "collaboration/edit_locks.h"
#include "collaboration/folder_retry.h"
#include "collaboration/guide_rows.h"
#include "collaboration/locks.h"
#include "collaboration/own_publishes.h"
#include "collaboration/path_match.h"
#include "collaboration/project_file.h"
#include "collaboration/set_aside_edits.h"
#include "collaboration/watcher.h"
#include "collaboration/working_copy.h"
#include "core/editing_identity.h"
#include "core/identity.h"
#include "core/library_roots.h"
#include "core/state.h"
#include "db/guide_removal.h"
#include "db/queries/project_lock.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_queries.h"
#include "db/storage_layout.h"
#include "util/atomic_file.h"
#include "util/id.h"
#include "util/read_file.h"
#include "util/step_hook.h"
#include "util/text.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;

void emit_moved(core::App& app, const std::string& library_id) {
  emit_registry_updated(app, library_id);
  (void)app.emit("projects_changed", nullptr);
}

// A move is written down before it starts (<working folder>/<id>.move,
// naming its direction) and the note removed once it is done, so that the
// next start can finish or undo a move that a crash cut off. The
// screenshots are copied under a work name (projects/.moving-<id>-<uuid>)
// that no listing reads, and one step makes the guide the target's: the
// rows' insert into the local library, or the folder's rename into the team
// folder. Before that step the move is undone, after it finished.
constexpr std::string_view kMovingPrefix = ".moving-";
constexpr std::string_view kToLocal = "to_local";
constexpr std::string_view kToLibrary = "to_library";

fs::path moving_path(const fs::path& root, const std::string& id) {
  return projects_dir(root) / (std::string(kMovingPrefix) + id + "-" + new_uuid_v4());
}

std::vector<fs::path> moving_folders(const fs::path& root, const std::string& id) {
  std::vector<fs::path> out;
  const std::string prefix = std::string(kMovingPrefix) + id + "-";
  std::error_code ec;
  fs::directory_iterator it(projects_dir(root), ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) out.push_back(it->path());
  }
  return out;
}

void remove_moving_folders(const fs::path& root, const std::string& id) {
  for (const fs::path& folder : moving_folders(root, id)) (void)remove_dir_with_retry(folder);
}

void remove_guide_folder(const fs::path& root, const std::string& id) {
  if (auto taken = db::take_guide_folder_away(root, id); taken.ok() && taken.value()) {
    db::remove_taken_folder(*taken.value());
  }
}

Result<fs::path> journal_path(const platform::Folders& folders, const fs::path& team, const std::string& id) {
  return TRY(db::working_dir(folders, team.string())) / (id + ".move");
}

Status begin_journal(const fs::path& journal, std::string_view direction) {
  TRY(create_dirs_with_retry(journal.parent_path()));
  return write_file_atomically(journal, std::string(direction) + "\n");
}

void end_journal(const fs::path& journal) {
  std::error_code ec;
  fs::remove(journal, ec);
}

bool local_holds(const db::Pool& local, const std::string& id) {
  auto guide = db::load_project(local, id);
  return guide.ok() && guide.value().has_value();
}

bool team_holds(const fs::path& team, const std::string& id) {
  auto file = read_project_file(projects_dir(team) / id);
  return file.ok() && file.value().project.id == id;
}

// A move to the local library past its rows: the guide taken out of the
// team folder and the cache. False when the team folder kept it.
bool finish_to_local(const fs::path& team, const std::string& id, const db::Pool& cache) {
  auto taken = db::take_guide_folder_away(team, id);
  if (!taken.ok()) return false;
  reach_step("to local left the team");
  if (taken.value()) db::remove_taken_folder(*taken.value());
  (void)db::delete_project_row(cache, id);
  return true;
}

// A move to the local library that never inserted its rows: what it copied
// goes. No local guide holds the id, so the folder of that name is its.
void undo_to_local(const fs::path& storage, const std::string& id) {
  remove_moving_folders(storage, id);
  remove_guide_folder(storage, id);
}

// A move to the team library past the folder's rename: the guide taken out
// of the local library.
void finish_to_library(const fs::path& storage, const fs::path& team, const std::string& id, const db::Pool& local) {
  remove_moving_folders(team, id);
  remove_guide_folder(storage, id);
  (void)db::delete_project_row(local, id);
}

// Folds this machine's working copy into the team library before the move.
Status fold_working_copy(core::App& app, core::AppState& state, const std::string& library_id,
                         const fs::path& team_folder, const std::string& guide_id, const db::Pool& cache) {
  state.pools.close_working_pool(library_id, guide_id);
  auto merged = merge_with_retries(app, team_folder, guide_id, cache, "move_to_local");
  if (merged.ok()) return {};
  if (is_kept_aside_error(merged.error())) {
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

Status move_guide_to_local(core::App& app, core::AppState& state, const std::string& library_id,
                           const std::string& guide_id) {
  TRY(check_identifier(guide_id));
  TRY(core::ensure_capture_idle(state));
  const db::Pool cache = TRY(state.pools.resolve_library_pool(library_id));
  const std::string machine_id = core::get_machine_id(*app.services().identity);
  auto mutex = state.pools.edit_lock_mutex(library_id, guide_id);
  std::unique_lock hold(*mutex);
  TRY(db::check_project_lock(cache, core::team_folder_of(state, library_id), state.team_folder_services.check_lock_file,
                             guide_id, machine_id, *app.services().clock));
  if (auto team = core::team_folder_of(state, library_id)) {
    // A guide whose file will not read has nothing whole to move.
    const ProjectFileStatus file = project_file_state(*team, guide_id, app.services().clock->now());
    if (file.state == ProjectFileState::Damaged) return err(damaged_file_message(file.file));
    TRY(fold_working_copy(app, state, library_id, *team, guide_id, cache));
  }

  auto guide = TRY(db::load_project(cache, guide_id));
  if (!guide) return err(std::string(db::kProjectNotFound));
  auto steps = TRY(db::load_steps(cache, guide_id));
  // A screenshot named outside the guide's own folder (a path that climbs
  // out, an absolute one) comes from someone else's hand: the local guide
  // keeps the step without it.
  for (auto& step : steps)
    if (step.image_path != "NONE" && !db::is_own_image_path(step.image_path, guide_id)) step.image_path = "NONE";
  const db::Pool& local = state.pools.local_pool();
  if (local_holds(local, guide_id)) return err(std::string(kAlreadyLocal));
  const fs::path storage = TRY(db::storage_dir(*app.services().folders));
  const fs::path team = TRY(core::find_collaborative_library(state.pools.local_pool(), library_id));
  const fs::path journal = TRY(journal_path(*app.services().folders, team, guide_id));
  TRY(begin_journal(journal, kToLocal));

  const fs::path shared_folder = projects_dir(team) / guide_id;
  const fs::path local_folder = projects_dir(storage) / guide_id;
  Status moved = [&]() -> Status {
    if (!is_real_dir(shared_folder)) return {};
    TRY(create_dirs_with_retry(projects_dir(storage)));
    const fs::path staging = moving_path(storage, guide_id);
    // A teammate's picture over the decode caps is not taken along.
    TRY(copy_dir_recursive(shared_folder, staging, fits_in_a_guide_folder));
    reach_step("to local copied");
    // No local guide holds the id: a folder of that name is what an earlier
    // failure left.
    remove_guide_folder(storage, guide_id);
    return rename_with_retry(staging, local_folder);
  }();
  reach_step("to local placed");
  if (moved) moved = insert_moved_guide(local, *guide, steps);
  if (!moved) {
    undo_to_local(storage, guide_id);
    end_journal(journal);
    return moved;
  }
  reach_step("to local committed");
  const bool left = finish_to_local(team, guide_id, cache);
  reach_step("to local done");
  if (auto again = core::team_folder_of(state, library_id)) {
    release_own_edit_lock(*again, guide_id, machine_id);
    forget_own_publish(*app.services().folders, *again, guide_id);
  }
  // Still in the team folder: the next start takes it out.
  if (left) end_journal(journal);
  emit_moved(app, library_id);
  return {};
}

Status move_guide_to_library(core::App& app, core::AppState& state, const std::string& library_id,
                             const std::string& guide_id, bool create_missing_folder) {
  TRY(check_identifier(guide_id));
  TRY(core::ensure_capture_idle(state));
  const fs::path team = TRY(core::find_collaborative_library(state.pools.local_pool(), library_id));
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
  guide->last_author = TRY(core::editing_author(app, state));
  guide->last_machine_id = core::get_machine_id(*app.services().identity);
  const fs::path shared_folder = projects_dir(team) / guide_id;
  // Another guide's folder (or this guide from elsewhere) is never written
  // over: one with a project file, even a half-arrived one, is a guide. A
  // folder of the guide's name without one is what an interrupted move of
  // an older version left.
  if (entry_exists(shared_folder / "project.json")) return err("The team folder already holds a guide with this id.");

  const fs::path storage = TRY(db::storage_dir(*app.services().folders));
  const fs::path local_folder = projects_dir(storage) / guide_id;
  const fs::path journal = TRY(journal_path(*app.services().folders, team, guide_id));
  TRY(begin_journal(journal, kToLibrary));
  const ProjectExportData data{*guide, steps};
  const fs::path staging = moving_path(team, guide_id);
  Status moved = [&]() -> Status {
    TRY(create_dirs_with_retry(projects_dir(team)));
    if (is_real_dir(local_folder)) {
      TRY(copy_dir_recursive(local_folder, staging));
    } else {
      TRY(create_images_dir_with_retry(staging));
    }
    return write_project_json_with_retry(staging, project_export_to_pretty_json(data));
  }();
  reach_step("to library copied");
  if (moved) remove_guide_folder(team, guide_id);
  // The one rename that shares the guide: a teammate's machine that sees
  // the folder sees it whole.
  if (moved) moved = rename_with_retry(staging, shared_folder);
  if (!moved) {
    (void)remove_dir_with_retry(staging);
    end_journal(journal);
    return moved;
  }
  reach_step("to library committed");
  (void)upsert_project_export(cache, data);
  finish_to_library(storage, team, guide_id, local);
  reach_step("to library done");
  end_journal(journal);
  emit_moved(app, library_id);
  return {};
}

bool finish_interrupted_moves(core::App& app, core::AppState& state, const std::string& library_id,
                              const fs::path& team_folder, const db::Pool& cache) {
  auto dir = db::working_dir(*app.services().folders, team_folder.string());
  if (!dir.ok()) return false;
  std::vector<fs::path> journals;
  std::error_code ec;
  fs::directory_iterator it(dir.value(), ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".move" && is_plain_file(it->path())) journals.push_back(it->path());
  }
  auto storage = db::storage_dir(*app.services().folders);
  if (journals.empty() || !storage.ok()) return false;
  const db::Pool& local = state.pools.local_pool();
  const std::string machine_id = core::get_machine_id(*app.services().identity);
  for (const fs::path& journal : journals) {
    const std::string id = journal.stem().string();
    if (!is_uuid_text(id)) {
      end_journal(journal);
      continue;
    }
    auto mutex = state.pools.edit_lock_mutex(library_id, id);
    std::unique_lock hold(*mutex);
    const std::string text = read_whole_file(journal).value_or("");
    const std::string_view direction = trim_unicode_whitespace(text);
    if (direction == kToLocal) {
      if (!local_holds(local, id)) {
        undo_to_local(storage.value(), id);
      } else if (finish_to_local(team_folder, id, cache)) {
        release_own_edit_lock(team_folder, id, machine_id);
      } else {
        continue;
      }
    } else if (direction == kToLibrary) {
      if (team_holds(team_folder, id)) {
        finish_to_library(storage.value(), team_folder, id, local);
      } else {
        remove_moving_folders(team_folder, id);
      }
    }
    end_journal(journal);
  }
  return true;
}

}  // namespace tesmora::collaboration

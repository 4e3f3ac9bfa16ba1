/*
 * Applies a guide's lock file to a planned change and bundles the lock, version and merge
 * functions of the team folder into one record of callables. The check reads the lock, compares it
 * with the latest version of the guide and either refuses or clears a finished release lock. The
 * lock view answers from one shared listing when there is one, and otherwise reads the files of
 * the guide asked for.
 */
#include "collaboration/edit_check.h"

#include "collaboration/locks.h"
#include "collaboration/own_publishes.h"
#include "collaboration/release_locks.h"
#include "collaboration/working_copy.h"
#include "core/team_folder_services.h"
#include "db/queries/project_lock.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;

core::TeamFolderLock shown(const ProjectLock& lock) {
  return {lock.machine_id, lock.display_name, lock.expires_at, lock.releasing, lock.content_version};
}

std::optional<core::TeamFolderLock> shown(const std::optional<ProjectLock>& lock) {
  if (!lock) return std::nullopt;
  return shown(*lock);
}

}  // namespace

Status check_lock_file(db::Connection& conn, const fs::path& team_folder, std::string_view guide_id,
                       std::string_view machine_id, const platform::Clock& clock) {
  // Tested before the lock is read, so an unreadable file refuses the change instead of passing
  // for a guide without a lock.
  if (lock_file_unreadable(team_folder, guide_id)) return err(std::string(db::kLockFileUnavailable));
  const Timestamp now = clock.now();
  auto lock = read_edit_lock(team_folder, guide_id, now);
  if (!lock) return {};
  // A release lock carries the version it published, so the guide's latest version is needed to
  // tell whether that lock still blocks.
  const auto latest = latest_collaboration_version(team_folder, conn, guide_id);
  if (lock_blocks(*lock, machine_id, latest, now)) return err(std::string(db::kProjectLocked));
  (void)clear_finished_release_lock(team_folder, guide_id, latest, machine_id, clock);
  return {};
}

core::TeamFolderServices team_folder_services() {
  core::TeamFolderServices services;
  services.check_lock_file = check_lock_file;
  services.sweep_release_locks = sweep_release_locks;
  // A library's list: one listing of the lock files kept while the folder
  // stands still, else each guide's files.
  services.lock_view = [](const fs::path& folder) {
    core::TeamFolderLockView view;
    if (auto files = settled_lock_files(folder)) {
      // The listing is captured by value, as both functions are called after this lambda has
      // returned.
      view.current = [files](std::string_view id, std::string_view machine, Timestamp now) {
        return shown(files->current(id, machine, now));
      };
      view.own = [files](std::string_view id, Timestamp now) { return shown(files->own_lock(id, now)); };
      return view;
    }
    view.current = [folder](std::string_view id, std::string_view machine, Timestamp now) {
      return shown(current_edit_lock(folder, id, machine, now));
    };
    view.own = [folder](std::string_view id, Timestamp now) { return shown(read_edit_lock(folder, id, now)); };
    return view;
  };
  services.latest_collaboration_version = [](const fs::path& folder, const db::Pool& pool, std::string_view id) {
    return latest_collaboration_version(folder, pool, id);
  };
  services.release_own_edit_lock = [](const fs::path& folder, std::string_view id, std::string_view machine) -> Status {
    release_own_edit_lock(folder, id, machine);
    return {};
  };
  services.forget_own_publish = forget_own_publish;
  services.merge_working_db = [](const platform::Folders& folders, const fs::path& folder, std::string_view id,
                                 const db::Pool& pool) -> Status {
    TRY(merge_working_db(folders, folder, id, pool));
    // The merged project is dropped here; callers of the service learn just whether the merge
    // worked.
    return {};
  };
  return services;
}

}  // namespace tesmora::collaboration

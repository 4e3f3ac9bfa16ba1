#pragma once

// What the guide commands use of the team-library code: the lock files in a
// team folder and the working copies of shared guides. Start-up hands the
// team-library code's functions to the application's state; where they are
// missing, a team folder has no lock files to show, no lock to release, no
// working copy to publish and no edit that passes its lock check.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/pool.h"
#include "db/queries/project_lock.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "util/result.h"
#include "util/time.h"

namespace tesmora::core {

// One lock file of a team folder, as far as the guide list shows it.
struct TeamFolderLock {
  std::string machine_id;
  std::string display_name;
  Timestamp expires_at{};
  bool releasing = false;
  std::optional<int32_t> content_version;
};

// Readers of the guides' locks for one listing of a library.
struct TeamFolderLockView {
  std::function<std::optional<TeamFolderLock>(std::string_view guide_id, std::string_view machine_id, Timestamp now)>
      current;
  std::function<std::optional<TeamFolderLock>(std::string_view guide_id, Timestamp now)> own;
};

struct TeamFolderServices {
  using Folder = std::filesystem::path;

  // Deletes the finished release locks of the library; reports nothing.
  std::function<void(const Folder& team_folder, const db::Pool& pool, std::string_view machine_id,
                     const platform::Clock& clock)>
      sweep_release_locks;
  // The readers of the guides' locks for one listing of the library: the
  // lock of another machine in force on a guide, and a guide's own lock file
  // (none when missing or unreadable).
  std::function<TeamFolderLockView(const Folder& team_folder)> lock_view;
  // The newest collaboration_version known of the guide, or none.
  std::function<std::optional<int32_t>(const Folder& team_folder, const db::Pool& pool, std::string_view guide_id)>
      latest_collaboration_version;
  // Publishes the guide's working copy to the team folder and the cache.
  std::function<Status(const platform::Folders& folders, const Folder& team_folder, std::string_view guide_id,
                       const db::Pool& library_pool)>
      merge_working_db;
  // Deletes the guide's lock files when this machine holds the lock.
  std::function<Status(const Folder& team_folder, std::string_view guide_id, std::string_view machine_id)>
      release_own_edit_lock;
  // Forgets what this machine published of the guide (it leaves the
  // library by this machine's hand).
  std::function<void(const platform::Folders& folders, const Folder& team_folder, std::string_view guide_id)>
      forget_own_publish;
  // The check of a guide's lock file before a change.
  db::TeamFolderLockCheck check_lock_file;
};

}  // namespace tesmora::core

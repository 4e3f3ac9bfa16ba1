#pragma once

// Who makes a change to a guide, and where its edit lock is judged. The
// writes that change an existing guide or its steps take one: with a machine
// id they check the edit lock again right before they write, and they stamp
// the guide with the author and machine id (each NULL when absent).

#include <filesystem>
#include <optional>
#include <string>

#include "db/queries/project_lock.h"
#include "platform/clock.h"

namespace tesmora::db {

struct Editor {
  std::optional<std::string> author;
  std::optional<std::string> machine_id;
  // The registered team library's folder; none for the local library.
  std::optional<std::filesystem::path> team_folder;
  // The check of the team folder's lock files (see check_project_lock).
  TeamFolderLockCheck team_check;
  const platform::Clock* clock = nullptr;
};

}  // namespace tesmora::db

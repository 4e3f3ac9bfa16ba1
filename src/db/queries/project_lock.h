#pragma once

// May this machine change the guide? Guides of the local library and of
// working copies carry their lock in the row; guides of a team library are
// judged by the lock file in the team folder, by the check the collaboration
// code supplies (start-up puts it in the application's state).

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "db/connection.h"
#include "db/pool.h"
#include "platform/clock.h"
#include "util/result.h"

namespace tesmora::db {

inline constexpr std::string_view kProjectLocked = "Project is locked by another user.";
inline constexpr std::string_view kLockFileUnavailable =
    "Project lock file is temporarily unavailable; try again shortly.";

// The lock-file check of team libraries. It runs on the caller's connection
// (inside its transaction, where there is one) so the guide row it reads is
// the one the caller is about to change.
using TeamFolderLockCheck =
    std::function<Status(Connection& conn, const std::filesystem::path& team_folder, std::string_view project_id,
                         std::string_view machine_id, const platform::Clock& clock)>;

// Without a team folder: refused with kProjectLocked while another machine's
// lock has not yet expired; an unknown guide or a lock with either value
// missing passes. With a team folder: the lock-file check `team_check`; an
// empty one refuses (kLockFileUnavailable): nothing can vouch for the file.
Status check_project_lock(const Pool& pool, const std::optional<std::filesystem::path>& team_folder,
                          const TeamFolderLockCheck& team_check, std::string_view project_id,
                          std::string_view machine_id, const platform::Clock& clock);
Status check_project_lock(Connection& conn, const std::optional<std::filesystem::path>& team_folder,
                          const TeamFolderLockCheck& team_check, std::string_view project_id,
                          std::string_view machine_id, const platform::Clock& clock);

}  // namespace tesmora::db

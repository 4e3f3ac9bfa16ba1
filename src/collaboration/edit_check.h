#pragma once

// May this machine change a guide of a team library? The guide's lock file
// decides (the lock-file form of the storage layer's lock check), and
// team_folder_services gives it and the other lock-file readers to start-up,
// which keeps them in the application's state for the guide commands.

#include <filesystem>
#include <string_view>

#include "core/team_folder_services.h"
#include "db/connection.h"
#include "platform/clock.h"
#include "util/result.h"

namespace tesmora::collaboration {

// Refuses with "Project lock file is temporarily unavailable; try again
// shortly." while a lock file of the guide cannot be read, and with
// "Project is locked by another user." while a lock blocks this machine;
// otherwise clears a finished release lock and passes.
Status check_lock_file(db::Connection& conn, const std::filesystem::path& team_folder, std::string_view guide_id,
                       std::string_view machine_id, const platform::Clock& clock);

// The lock-file check and the team-folder functions the guide commands use,
// for start-up to put in the application's state.
core::TeamFolderServices team_folder_services();

}  // namespace tesmora::collaboration

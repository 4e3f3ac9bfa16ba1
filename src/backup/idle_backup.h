#pragma once

// The automatic backup while the user is away from the program: every 60 s,
// when backups are on, a folder is set, the main window has been in the
// background for 180 s and the last backup is 900 s old, a full backup is
// written into that folder under the machine's fixed file name.

#include <filesystem>
#include <optional>

#include "core/app.h"

namespace tesmora::backup {

inline constexpr std::string_view kIdleBackupCompleteEvent = "idle_backup_complete";

// One check; the archive written, or none when a condition did not hold or
// the backup failed (silently, as the loop is).
std::optional<std::filesystem::path> idle_backup_tick(core::App& app);

// Runs the check at once and then every 60 s until the runtime stops; a
// check that outlasts the period is followed by the next at once.
void run_idle_backup_loop(core::App& app);
// Checks the loops of this process have finished (a test waits for the
// first check of a new start before it changes what the check reads).
std::size_t idle_backup_loop_ticks();

}  // namespace tesmora::backup

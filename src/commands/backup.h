#pragma once

// The backup commands of the page: a full backup to a chosen file, the
// backup preferences, the proposed file name, and the full restore.

#include "core/call.h"

namespace tesmora::commands {

// destinationPath: null once the archive is complete.
Result<core::Json> export_tesmora_backup(core::Call& call);
// The preferences with the time the main window lost focus.
Result<core::Json> get_backup_prefs(core::Call& call);
// "Tesmora_backup_<device label>.zip"
Result<core::Json> get_default_backup_zip_filename(core::Call& call);
// sourceZipPath: replaces the storage folder by the archive's and restarts;
// null once the restart is asked for.
Result<core::Json> import_tesmora_backup(core::Call& call);
// zipPath: what the archive holds (kind, guides, preset names); changes nothing.
Result<core::Json> inspect_backup_archive(core::Call& call);

}  // namespace tesmora::commands

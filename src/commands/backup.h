#pragma once

// The backup commands of the page: a full backup to a chosen file, the
// backup preferences, the proposed file name, and the full restore.

#include "app/call.h"

namespace tesmora::commands {

// destinationPath: null once the archive is complete.
Result<app::Json> export_tesmora_backup(app::Call& call);
// The preferences with the time the main window lost focus.
Result<app::Json> get_backup_prefs(app::Call& call);
// "Tesmora_backup_<device label>.zip"
Result<app::Json> get_default_backup_zip_filename(app::Call& call);
// sourceZipPath: replaces the storage folder by the archive's and restarts;
// null once the restart is asked for.
Result<app::Json> import_tesmora_backup(app::Call& call);
// zipPath: what the archive holds (kind, guides, preset names); changes nothing.
Result<app::Json> inspect_backup_archive(app::Call& call);

}  // namespace tesmora::commands

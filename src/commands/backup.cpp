/*
 * Answers the page's backup commands by checking the input and handing the work to the backup
 * module. Export and import trim the path, refuse a blank one and pass the capture check before
 * they touch storage. The time of the last successful backup goes into the local settings, and a
 * restore can end in a restart that is put off until the page has its answer.
 */
#include "commands/backup.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "backup/archive_writer.h"
#include "backup/full_backup.h"
#include "backup/full_restore.h"
#include "backup/inspection.h"
#include "backup/prefs.h"
#include "core/state.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "util/text.h"

namespace tesmora::commands {

Result<core::Json> export_tesmora_backup(core::Call& call) {
  const std::string destination(trim_unicode_whitespace(TRY(call.string("destinationPath"))));
  if (destination.empty()) return err("Path cannot be empty.");
  auto state = TRY(call.state());
  TRY(core::ensure_capture_idle(*state));
  core::App& app = call.app();
  const auto storage = TRY(db::storage_dir(*app.services().folders));
  TRY(backup::run_full_backup(app, *state, {storage, destination, TESMORA_VERSION, &app}));
  // Reached only when the backup succeeded, so a failed run leaves the earlier success time as it
  // was.
  TRY(db::write_setting(state->pools.local_pool(), backup::kLastSuccessKey,
                        std::to_string(backup::unix_now_secs(*app.services().clock))));
  return nullptr;
}

Result<core::Json> get_backup_prefs(core::Call& call) {
  auto state = TRY(call.state());
  backup::BackupPrefs prefs = TRY(backup::load_backup_prefs(state->pools.local_pool()));
  auto since = TRY(lock_state(state->main_unfocused_since));
  // This value comes from the running state and not from the stored preferences, so it is filled
  // in after they are loaded.
  prefs.main_window_unfocused_since_unix_secs = *since;
  return backup::backup_prefs_to_json(prefs);
}

Result<core::Json> get_default_backup_zip_filename(core::Call& call) {
  return core::Json(backup::default_backup_zip_filename(*call.app().services().identity));
}

Result<core::Json> import_tesmora_backup(core::Call& call) {
  const std::string source(trim_unicode_whitespace(TRY(call.string("sourceZipPath"))));
  if (source.empty()) return err("Path cannot be empty.");
  auto state = TRY(call.state());
  TRY(core::ensure_capture_idle(*state));
  std::error_code ec;
  // With the error code a path that can't be examined counts as no regular file instead of
  // throwing.
  if (!std::filesystem::is_regular_file(source, ec)) return err("Backup file does not exist or is unreadable.");
  bool restart = false;
  // The result is held back rather than unwrapped here: the restore may ask for a restart through
  // the flag even when it fails, and an early return would skip scheduling it.
  auto restored = backup::run_full_restore(call.app(), *state, source, restart);
  if (restart) {
    // The answer first, so the page shows how the restore ended; then a
    // moment for it to draw that before the window closes.
    call.after_answer([&app = call.app()] {
      (void)app.runtime().sleep_for(std::chrono::milliseconds(250));
      app.shell().request_restart();
    });
  }
  TRY(std::move(restored));
  return nullptr;
}

Result<core::Json> inspect_backup_archive(core::Call& call) {
  const std::string path(trim_unicode_whitespace(TRY(call.string("zipPath"))));
  if (path.empty()) return err("Path cannot be empty.");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return err("Archive file does not exist or is unreadable.");
  return backup::inspect_archive(path);
}

}  // namespace tesmora::commands

#pragma once

// The backup preferences (three settings keys), read into one record for the
// page and the idle backup, and the fixed file name of a machine's backups.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/pool.h"
#include "platform/identity.h"
#include "platform/shell.h"
#include "util/result.h"

namespace tesmora::backup {

inline constexpr std::string_view kSaveFolderKey = "backup_save_folder_path";
inline constexpr std::string_view kAutoEnabledKey = "backup_auto_enabled";
inline constexpr std::string_view kLastSuccessKey = "backup_last_success_unix_secs";
inline constexpr uint64_t kIdleBackupMinGapSecs = 900;
inline constexpr uint64_t kIdleBackupMinBackgroundSecs = 180;

struct BackupPrefs {
  std::optional<int64_t> last_success_unix_secs;
  std::optional<int64_t> main_window_unfocused_since_unix_secs;
  std::optional<std::string> save_folder_path;
  uint64_t idle_backup_min_gap_secs = kIdleBackupMinGapSecs;
  uint64_t idle_backup_min_background_secs = kIdleBackupMinBackgroundSecs;
  bool auto_backup_enabled = false;
};

Result<BackupPrefs> load_backup_prefs(const db::Pool& local_pool);
platform::Json backup_prefs_to_json(const BackupPrefs& prefs);

// "true", "yes" or "1" after trimming and lower-casing.
bool parse_bool_setting(std::string_view text);

// "Tesmora_backup_" + the device label made safe for a file name + ".zip".
std::string default_backup_zip_filename(const platform::SystemIdentity& identity);

}  // namespace tesmora::backup

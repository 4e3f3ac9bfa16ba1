#pragma once

// The full backup: a snapshot of the local database (VACUUM INTO), cleaned
// of stale image markers, and every file of the storage folder, written as
// one "full_backup" archive. Shared by the backup command and the idle
// backup.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "core/state.h"
#include "db/pool.h"
#include "util/result.h"

namespace tesmora::backup {

inline constexpr std::string_view kBackupInProgress = "A backup operation is already in progress.";
inline constexpr std::string_view kBackupProgressEvent = "backup_export_progress";

// Runs one statement with texts bound to ?1, ?2, ..., passing over its rows.
Status run_statement(const db::Pool& pool, std::string_view sql, const std::vector<std::string>& binds = {});

// Steps whose image path ends in "/NONE" get the plain "NONE".
Status scrub_none_image_paths(const db::Pool& pool);

// Holds the backup-in-progress flag from a successful claim to its end.
class BackupClaim {
 public:
  explicit BackupClaim(std::atomic<bool>& flag);
  ~BackupClaim();
  BackupClaim(const BackupClaim&) = delete;
  BackupClaim& operator=(const BackupClaim&) = delete;
  bool claimed() const { return claimed_; }

 private:
  std::atomic<bool>& flag_;
  bool claimed_;
};

struct FullBackupRequest {
  std::filesystem::path storage_root;
  std::filesystem::path destination;
  std::string version;
  core::App* progress = nullptr;  // none: no progress events (the idle backup)
};

Status run_full_backup(core::App& app, core::AppState& state, const FullBackupRequest& request);

}  // namespace tesmora::backup

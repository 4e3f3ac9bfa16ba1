#pragma once

// What every reader of an archive (inspection and the merges of guides and
// presets) does first: the manifest, its version and kind, the archive (or
// the part of it the reader takes in) unpacked into a temporary folder of its
// own and verified, and its database opened. The folder and the pool live as long as the result.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/manifest.h"
#include "core/app.h"
#include "db/pool.h"
#include "util/result.h"
#include "util/temp_folder.h"

namespace tesmora::backup {

// A pool on an archive's database: read-only, never created.
Result<db::Pool> open_archive_db(const std::filesystem::path& db_file);

class OpenedArchive {
 public:
  OpenedArchive(TempFolder folder, BackupManifest manifest, db::Pool pool);
  ~OpenedArchive();  // closes the pool before the folder goes
  OpenedArchive(OpenedArchive&&) = default;
  OpenedArchive& operator=(OpenedArchive&&) = delete;

  const BackupManifest& manifest() const { return manifest_; }
  const db::Pool& pool() const { return pool_; }
  // Closes the archive's pool now (before local changes); the folder stays.
  void close_pool();
  // The unpacked storage folder ("storage" in the temporary folder).
  std::filesystem::path storage() const { return folder_.path() / "storage"; }

 private:
  TempFolder folder_;
  BackupManifest manifest_;
  db::Pool pool_;
};

struct ArchiveReading {
  // The reader's own test of the manifest (its kind); none for inspection.
  std::function<Status(const BackupManifest&)> check;
  // When set, the database and the files under these folders of the
  // archive ("storage/branding/") alone are unpacked and verified: a look
  // inside takes the database alone, a merge what it takes in; the other
  // files are neither written nor read.
  std::optional<std::vector<std::string>> only_under;
  // Unpacking reports from..middle, verifying middle..to.
  core::App* progress = nullptr;
  float from = 0, middle = 0, to = 0;
};

Result<OpenedArchive> open_archive(const std::filesystem::path& archive, const ArchiveReading& reading);

}  // namespace tesmora::backup

/*
 * Makes a full backup in stages: the database is copied to a temporary snapshot and cleaned there,
 * the snapshot and the storage files are hashed into a manifest, and the archive writer stores
 * them all and replaces the destination at commit. The manifest is stored first, so hashing has to
 * finish before writing starts. An atomic flag in the shared state admits one run at a time.
 */
#include "backup/full_backup.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include <tbb/parallel_for.h>

#include "backup/archive_writer.h"
#include "backup/manifest.h"
#include "db/pool_settings.h"
#include "util/create_folders.h"
#include "util/f32_text.h"
#include "util/temp_folder.h"

namespace tesmora::backup {
namespace fs = std::filesystem;
namespace {

// A null app turns progress off. A failed emit is ignored, so it cannot fail the backup.
void send_progress(core::App* app, float value) {
  if (!app) return;
  value = std::clamp(value, 0.0f, 0.98f);
  (void)app->emit(kBackupProgressEvent, f32_json(value));
}

// Works on the copy, so the live database keeps its rows. The pool is closed whether or not the
// update succeeded, before the snapshot gets hashed.
Status scrub_snapshot(const fs::path& snapshot) {
  auto pool = db::Pool::open(db::working_pool_options(snapshot, /*create=*/false));
  if (!pool) return err("Unable to open snapshot for image_path scrub: " + pool.error());
  Status scrubbed = scrub_none_image_paths(*pool);
  pool->close();
  return scrubbed;
}

// The digests of all files, several at a time (a backup is mostly reading);
// `hashed` counts them in order as they finish. The first failure in list
// order is the error.
// A file of the library that was removed after the walk listed it (a step
// deleted meanwhile) is left out of the list and the manifest.
template <typename Hashed>
Status hash_files(FileList& files, BackupManifest& manifest, Hashed hashed) {
  using Hash = std::pair<std::string, std::shared_ptr<HeldFile>>;
  std::vector<Result<Hash>> digests(files.size(), Result<Hash>(Hash()));
  // Each file stays open until it is written, where the process may open
  // that many files.
  const bool hold = room_for_open_files(files.size());
  std::mutex mutex;
  std::size_t done = 0;
  tbb::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
    digests[i] = hash_file(files[i].path, hold);
    // Each task writes its own slot of digests without locking; the lock keeps the count and the
    // callback in step, so progress never goes out of order.
    std::lock_guard lock(mutex);
    hashed(++done);
  });
  FileList kept;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::error_code ec;
    // Only a path that is gone is skipped; a file that still exists but could not be hashed fails
    // the backup at the TRY below.
    if (!digests[i] && i > 0 && !fs::exists(fs::symlink_status(files[i].path, ec))) continue;
    Hash hash = TRY(std::move(digests[i]));
    manifest.entries.push_back({storage_entry_name(files[i].relative), std::move(hash.first)});
    files[i].held = std::move(hash.second);
    kept.push_back(std::move(files[i]));
  }
  // Kept files and manifest entries were pushed in the same pass, so equal indexes mean the same
  // file.
  files = std::move(kept);
  return {};
}

}  // namespace

Status run_statement(const db::Pool& pool, std::string_view sql, const std::vector<std::string>& binds) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare(sql));
  for (std::size_t i = 0; i < binds.size(); ++i) TRY(stmt.bind(static_cast<int>(i + 1), binds[i]));
  // Rows are discarded, but stepping to the end is what carries the statement out.
  while (TRY(stmt.step())) {
  }
  return {};
}

// A path such as "a/b/NONE" becomes plain "NONE", which has no slash and no longer matches, so a
// second run changes nothing.
Status scrub_none_image_paths(const db::Pool& pool) {
  auto lease = TRY(pool.acquire());
  return lease->exec("UPDATE steps SET image_path = 'NONE' WHERE image_path LIKE '%/NONE'");
}

// The exchange succeeds only if the flag was false, so of two simultaneous callers just one gets
// the claim.
BackupClaim::BackupClaim(std::atomic<bool>& flag) : flag_(flag) {
  bool expected = false;
  claimed_ = flag_.compare_exchange_strong(expected, true);
}

BackupClaim::~BackupClaim() {
  // A refused claim must leave the flag alone, or it would release the run that holds it.
  if (claimed_) flag_.store(false);
}

Status run_full_backup(core::App& app, core::AppState& state, const FullBackupRequest& request) {
  BackupClaim claim(state.backup_in_progress);
  if (!claim.claimed()) return err(std::string(kBackupInProgress));
  const fs::path parent = request.destination.parent_path();
  // A bare "x.zip" has no parent and "/a/" has no filename; both are refused.
  if (parent.empty() || !request.destination.has_filename()) return err("Invalid ZIP path.");
  TRY(create_folders(parent));
  send_progress(request.progress, 0.04f);

  // Must outlive commit(), which may read the snapshot from its path.
  TempFolder temp = TRY(TempFolder::create("tesmora-backup-"));
  const fs::path snapshot = temp.path() / "tesmora_export.db";
  const db::Pool& pool = state.pools.local_pool();
  // A failed checkpoint is only logged, because VACUUM INTO also reads what is still in the
  // write-ahead log.
  if (auto checked = run_statement(pool, "PRAGMA wal_checkpoint(TRUNCATE)"); !checked) {
    std::fprintf(stderr, "%s\n",
                 fmt::format("backup: PRAGMA wal_checkpoint(TRUNCATE) skipped ({}); continuing export", checked.error())
                     .c_str());
  }
  // The path is bound, never spliced into the statement's text.
  if (auto made = run_statement(pool, "VACUUM INTO ?", {snapshot.string()}); !made) {
    return err("SQLite backup snapshot failed: " + made.error());
  }
  send_progress(request.progress, 0.20f);
  send_progress(request.progress, 0.26f);
  TRY(scrub_snapshot(snapshot));
  send_progress(request.progress, 0.28f);

  // The snapshot takes the live database's name; the walk leaves the live file out, so the entry
  // appears once.
  FileList files{{"tesmora.db", snapshot}};
  TRY(collect_storage_files(files, request.storage_root, request.destination));
  const std::size_t listed = files.size();
  BackupManifest manifest;
  // With 4 files listed, the second one hashed reports 0.26 + 0.30 * 2 / 4 = 0.41.
  TRY(hash_files(files, manifest, [&](std::size_t k) {
    send_progress(request.progress, 0.26f + 0.30f * static_cast<float>(k) / static_cast<float>(listed));
  }));
  // Counted after hashing, which may have dropped files.
  const std::size_t n = files.size();
  manifest.exported_at_unix_secs = unix_now_secs(*app.services().clock);
  manifest.exporter_app_semver = request.version;
  manifest.archive_kind = ArchiveKind::FullBackup;

  // If a later step returns early, the writer's destructor discards the unfinished archive.
  auto writer = TRY(ArchiveWriter::create_retrying(request.destination, archive_work_record(*app.services().folders)));
  send_progress(request.progress, 0.56f);
  TRY(writer->add_bytes(kManifestName, backup_manifest_to_pretty_json(manifest)));
  const float total = static_cast<float>(n + 1);
  auto entry_progress = [&](std::size_t written) {
    send_progress(request.progress, std::min(0.56f + 0.41f * static_cast<float>(written) / total, 0.97f));
  };
  for (std::size_t k = 1; k <= n; ++k) {
    TRY(writer->add_file(manifest.entries[k - 1].path, files[k - 1].path, manifest.entries[k - 1].sha256_hex,
                         files[k - 1].held));
  }
  // The manifest is stored first; each file then counts as it is stored.
  writer->on_stored([&](std::size_t k) {
    // The first call also reports the manifest. With n = 3 the total is 4, so the calls report 1
    // and 2, then 3, then 4, ending at 0.97.
    if (k == 1) entry_progress(1);
    entry_progress(k + 1);
  });
  TRY(writer->commit());
  send_progress(request.progress, 0.98f);
  return {};
}

}  // namespace tesmora::backup

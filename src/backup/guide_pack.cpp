/*
 * Writes the two partial archives, a guide pack and a preset pack. Both work on a copy:
 * take_pack_snapshot clones the live database into a temporary folder and deletes from the clone
 * what the pack must not carry, so the library's own rows stay as they are. The matching files are
 * then listed straight from the storage folder, sorted by name and handed to write_archive_zip
 * along with the snapshot. The backup flag is held from before the snapshot until the archive is
 * written.
 */
#include "backup/guide_pack.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "backup/archive_writer.h"
#include "backup/full_backup.h"
#include "db/pool_settings.h"
#include "db/storage_layout.h"
#include "util/id.h"
#include "util/temp_folder.h"
#include "util/text.h"

namespace tesmora::backup {
namespace fs = std::filesystem;
namespace {

// The files of a folder under the storage folder (links not followed),
// named by their path under the storage folder.
Status list_folder_files(FileList& list, const fs::path& storage, const fs::path& images) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(images, ec))) return {};
  auto fail = [&](const std::error_code& e) {
    return err("Walk failed under " + images.string() + ": " + e.message());
  };
  // A folder that cannot be opened or read further leaves the iterator at its end, so the test of
  // ec after the loop is what tells a failed walk from a finished one.
  for (fs::recursive_directory_iterator it(images, ec), end; it != end; it.increment(ec)) {
    if (ec) return fail(ec);
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return fail(ec);
    if (st.type() == fs::file_type::directory || st.type() == fs::file_type::symlink) continue;
    std::string lower = to_lower_ascii(it->path().string());
    // These are SQLite's side files, which belong to a running database. The name is lowered
    // first, so "X.DB-WAL" is passed over too.
    if (lower.ends_with("-wal") || lower.ends_with("-shm")) continue;
    if (auto rel = storage_relative_name(storage, it->path())) list.push_back({*rel, it->path()});
  }
  if (ec) return fail(ec);
  return {};
}

}  // namespace

// Copies, prunes, scrubs and compacts, in that order. The pruning statements run in the order
// given and stop at the first failure, whose error is returned once the snapshot's pool has been
// closed.
Status take_pack_snapshot(const db::Pool& local_pool, const fs::path& snapshot, std::string_view kind_label,
                          const std::vector<PruneStatement>& pruning) {
  // The checkpoint may fail without harm to the copy: VACUUM INTO reads through the database
  // connection and so sees pages that are still in the write-ahead log.
  if (auto checked = run_statement(local_pool, "PRAGMA wal_checkpoint(TRUNCATE)"); !checked) {
    std::fprintf(
        stderr, "%s\n",
        fmt::format("{}: wal_checkpoint(TRUNCATE) skipped ({}); continuing", kind_label, checked.error()).c_str());
  }
  // The path is bound, never spliced into the statement.
  if (auto made = run_statement(local_pool, "VACUUM INTO ?", {snapshot.string()}); !made) {
    return err("SQLite snapshot failed: " + made.error());
  }
  auto options = db::working_pool_options(snapshot, /*create=*/false);
  auto pool = db::Pool::open(options);
  if (!pool) return err("Unable to open snapshot: " + pool.error());
  Status pruned;
  for (const auto& statement : pruning) {
    pruned = run_statement(*pool, statement.sql, statement.binds);
    if (!pruned) break;
  }
  if (pruned) pruned = scrub_none_image_paths(*pool);
  // Deleting rows only frees their pages inside the file. The rebuild leaves the freed pages out,
  // which makes the snapshot smaller and drops what they still held.
  if (pruned) (void)run_statement(*pool, "VACUUM");
  pool->close();
  return pruned;
}

Status write_guide_pack(core::App& app, core::AppState& state, std::string_view destination_text,
                        const std::vector<std::string>& project_ids) {
  const std::string destination(trim_unicode_whitespace(destination_text));
  if (destination.empty()) return err("Path cannot be empty.");
  std::vector<std::string> ids;
  for (const auto& id : project_ids) {
    TRY(check_identifier(id));
    ids.emplace_back(trim_unicode_whitespace(id));
  }
  TRY(core::ensure_capture_idle(state));
  const fs::path storage = TRY(db::storage_dir(*app.services().folders));
  // With no ids the list below would be "NOT IN ()", which SQLite accepts as true for each row,
  // and the pack would lose all its guides.
  if (ids.empty()) return err("Pick at least one guide to include in the pack.");
  BackupClaim claim(state.backup_in_progress);
  if (!claim.claimed()) return err(std::string(kBackupInProgress));

  TempFolder temp = TRY(TempFolder::create("tesmora-guidepack-"));
  const fs::path snapshot = temp.path() / "tesmora_guidepack.db";
  std::string placeholders;
  // One placeholder per id, so three ids give "?, ?, ?"; the ids themselves are bound as values.
  for (std::size_t i = 0; i < ids.size(); ++i) placeholders += i == 0 ? "?" : ", ?";
  // The order counts: the steps are matched against the guides that remain, so the projects must
  // be pruned before them.
  TRY(take_pack_snapshot(state.pools.local_pool(), snapshot, "guide pack",
                         {{"DELETE FROM settings", {}},
                          {"DELETE FROM projects WHERE id NOT IN (" + placeholders + ")", ids},
                          {"DELETE FROM steps WHERE project_id NOT IN (SELECT id FROM projects)", {}}}));
  FileList files;
  for (const auto& id : ids) {
    TRY(list_folder_files(files, storage, TRY(db::project_images_dir(storage, id))));
  }
  // Directory walks promise no order; sorting by relative name gives the archive's entries a fixed
  // one.
  std::stable_sort(files.begin(), files.end(),
                   [](const StorageFile& a, const StorageFile& b) { return a.relative < b.relative; });
  // The request refers to the snapshot by path, so `temp` has to stay in scope until
  // write_archive_zip has returned.
  ArchiveRequest request{snapshot, files, destination, TESMORA_VERSION, ArchiveKind::GuidePack};
  request.work_record = archive_work_record(*app.services().folders);
  return write_archive_zip(request, *app.services().clock);
}

Status write_preset_pack(core::App& app, core::AppState& state, std::string_view destination_text) {
  const std::string destination(trim_unicode_whitespace(destination_text));
  if (destination.empty()) return err("Path cannot be empty.");
  TRY(core::ensure_capture_idle(state));
  const fs::path storage = TRY(db::storage_dir(*app.services().folders));
  BackupClaim claim(state.backup_in_progress);
  if (!claim.claimed()) return err(std::string(kBackupInProgress));

  TempFolder temp = TRY(TempFolder::create("tesmora-presetpack-"));
  const fs::path snapshot = temp.path() / "tesmora_presetpack.db";
  // The number of keys must match the eight placeholders below. A placeholder left unbound is
  // NULL, and NOT IN over a list with a NULL is never true, so no setting would be deleted.
  std::vector<std::string> keys(std::begin(kPresetSettingKeys), std::end(kPresetSettingKeys));
  TRY(take_pack_snapshot(state.pools.local_pool(), snapshot, "preset pack",
                         {{"DELETE FROM steps", {}},
                          {"DELETE FROM projects", {}},
                          {"DELETE FROM settings WHERE key NOT IN (?, ?, ?, ?, ?, ?, ?, ?)", keys}}));
  FileList files;
  // Preset templates are the only files this pack takes from the storage folder; without a
  // templates folder the list stays empty and the pack carries the settings alone.
  TRY(list_folder_files(files, storage, db::preset_templates_dir(storage)));
  std::stable_sort(files.begin(), files.end(),
                   [](const StorageFile& a, const StorageFile& b) { return a.relative < b.relative; });
  ArchiveRequest request{snapshot, files, destination, TESMORA_VERSION, ArchiveKind::PresetPack};
  request.work_record = archive_work_record(*app.services().folders);
  return write_archive_zip(request, *app.services().clock);
}

}  // namespace tesmora::backup

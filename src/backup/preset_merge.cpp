/*
 * Takes the export presets out of an archive and applies them to this machine. The merge claims
 * the backup flag, opens the archive under a manifest check, reads the preset settings into
 * memory, closes the archive's database, copies the template files and last writes the settings in
 * one transaction. Because the settings come last, a failure to open, read or copy leaves the
 * local settings as they were.
 */
#include "backup/preset_merge.h"

#include <system_error>

#include "backup/archive_reader.h"
#include "backup/copy_tree.h"
#include "backup/full_backup.h"
#include "backup/guide_pack.h"
#include "backup/pack_archive.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "db/transaction.h"
#include "util/create_folders.h"

namespace tesmora::backup {
namespace fs = std::filesystem;
namespace {

// Only files make folders here: an empty folder of the archive adds nothing.
Result<uint64_t> copy_templates(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  // symlink_status does not follow links, so a link in the folder's place is treated like a
  // missing folder: zero files, and the target is not created.
  if (!fs::is_directory(fs::symlink_status(source, ec))) return uint64_t{0};
  TRY(create_folders(target));
  return copy_tree(source, target, {false, "Walk failed under " + source.string() + ": ", nullptr});
}

// All keys or none.
Status write_settings(const db::Pool& pool, const std::vector<std::pair<std::string, std::string>>& values) {
  auto lease = TRY(pool.acquire());
  auto tx = TRY(db::Transaction::begin(*lease, db::TransactionKind::Immediate));
  auto stmt = TRY(lease->prepare("REPLACE INTO settings (key, value) VALUES (?, ?)"));
  for (const auto& [key, value] : values) {
    // One prepared statement serves all rows, so it must be reset before the next pair is bound.
    stmt.reset();
    TRY(stmt.bind_all(key, value));
    TRY(stmt.run());
  }
  // A TRY that fails in the loop returns before this commit, so no row of a partial write is
  // committed.
  return tx.commit();
}

}  // namespace

platform::Json presets_merge_result_to_json(const PresetsMergeResult& result) {
  return platform::Json{{"appliedKeys", result.applied_keys}, {"copiedTemplateFiles", result.copied_template_files}};
}

Result<PresetsMergeResult> merge_presets_from_archive(core::App& app, core::AppState& state, const fs::path& storage,
                                                      const fs::path& archive_path) {
  BackupClaim claim(state.backup_in_progress);
  if (!claim.claimed()) return err(std::string(kBackupInProgress));
  ArchiveReading reading;
  reading.check = [&](const BackupManifest& m) -> Status {
    // Of the archive kinds only the guide pack is refused; the check's error ends the merge before
    // a setting or template is touched.
    if (m.archive_kind == ArchiveKind::GuidePack) return err("This archive does not contain presets.");
    emit_backup_import_progress(&app, 0.05f);
    return {};
  };
  // The presets' templates are all it takes in besides the database.
  reading.only_under = std::vector<std::string>{std::string(kStoragePrefix) + "branding/"};
  reading.progress = &app;
  reading.from = 0.05f;
  reading.middle = 0.40f;
  reading.to = 0.55f;
  std::vector<std::pair<std::string, std::string>> values;
  std::optional<OpenedArchive> archive;
  archive.emplace(TRY(open_archive(archive_path, reading)));
  for (std::string_view key : kPresetSettingKeys) {
    // A null value (never written by the program) counts as absent.
    auto value = TRY(db::read_setting(archive->pool(), key));
    // A key the archive lacks is left out of the list, so its local value stays and it is not
    // reported as applied.
    if (value) values.emplace_back(std::string(key), *value);
  }
  archive->close_pool();
  emit_backup_import_progress(&app, 0.65f);
  PresetsMergeResult result;
  result.copied_template_files = TRY(
      copy_templates(archive->storage() / "branding" / "export_preset_templates", db::preset_templates_dir(storage)));
  emit_backup_import_progress(&app, 0.80f);
  TRY(write_settings(state.pools.local_pool(), values));
  for (const auto& [key, value] : values) result.applied_keys.push_back(key);
  emit_backup_import_progress(&app, 0.95f);
  (void)app.emit(kPresetsMergeCompletedEvent, platform::Json(result.applied_keys.size()));
  return result;
}

}  // namespace tesmora::backup

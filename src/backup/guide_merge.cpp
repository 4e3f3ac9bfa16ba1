/*
 * Copies chosen guides out of an archive into the live database and storage folder.
 * merge_guides_from_archive claims the shared backup flag, opens the archive limited to the chosen
 * guides' folders, then makes two passes. The first reads and checks the chosen guides without
 * writing to the library; the second picks a free title and id for each and hands it to
 * import_guide. That writes the rows in one transaction and moves the images through an arrival
 * folder, so the order of copy, commit and placement matters. Ids the archive does not hold are
 * reported back, not treated as errors.
 */
#include "backup/guide_merge.h"

#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "backup/archive_reader.h"
#include "backup/archive_writer.h"
#include "backup/copy_tree.h"
#include "backup/full_backup.h"
#include "backup/pack_archive.h"
#include "db/guide_removal.h"
#include "db/storage_layout.h"
#include "db/transaction.h"
#include "util/create_folders.h"
#include "util/id.h"
#include "util/step_hook.h"
#include "util/text.h"
#include "util/time.h"

namespace tesmora::backup {
namespace fs = std::filesystem;
namespace {

// Both the SELECT from the archive and the INSERT into the library are built from this one list,
// so a column added here also changes the two index constants below, the count of 14 in the copy
// loop and the number of placeholders in the INSERT.
constexpr const char* kStepColumns =
    "order_index, action_type, instruction_raw, instruction_edited, window_title, process_name, image_path, click_x, "
    "click_y, is_masked, description, viewport_zoom, viewport_x, viewport_y";
// Counted from 0 in kStepColumns: order_index is 0, image_path is 6 and is_masked is 9.
constexpr int kImagePathColumn = 6;
constexpr int kIsMaskedColumn = 9;

Result<bool> title_in_use(const db::Pool& pool, const std::string& title) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare("SELECT COUNT(*) FROM projects WHERE title = ?"));
  TRY(stmt.bind(1, title));
  return TRY(stmt.step()) && stmt.column_int64(0) > 0;
}

// Tries the trimmed title, then numbered variants, and takes the first one that is free. With
// "Setup" and "Setup (imported)" both taken, the loop starts at 2 and gives "Setup (imported 2)".
// A title of whitespace alone starts from "Imported guide".
Result<std::string> import_title(const db::Pool& pool, const std::set<std::string>& existing, std::string_view title) {
  std::string base(trim_unicode_whitespace(title));
  if (base.empty()) base = "Imported guide";
  // The set holds the titles from before the merge and spares a query for those. The live query is
  // still needed: it also finds the titles of guides this same merge has already committed, which
  // are not added to the set.
  auto taken = [&](const std::string& candidate) -> Result<bool> {
    if (existing.contains(candidate)) return true;
    return title_in_use(pool, candidate);
  };
  if (!TRY(taken(base))) return base;
  if (!TRY(taken(base + " (imported)"))) return base + " (imported)";
  for (int n = 2; n < 200; ++n) {
    std::string candidate = base + " (imported " + std::to_string(n) + ")";
    if (!TRY(taken(candidate))) return candidate;
  }
  return base + " (imported)";
}

// Ids are compared in one case: a guide whose id differs from one of the
// library's only in case would share its folder where names ignore case.
Result<bool> id_in_use(const db::Pool& pool, const std::string& id) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare("SELECT COUNT(*) FROM projects WHERE lower(id) = ?"));
  // The bound id is lowered here and the stored one by lower() in the query; both change ASCII
  // letters only, so the two sides agree.
  TRY(stmt.bind(1, to_lower_ascii(id)));
  return TRY(stmt.step()) && stmt.column_int64(0) > 0;
}

// A step's image is none or a file of its own guide's images folder.
Status check_image_path(std::string_view path, std::string_view guide_id) {
  if (path == "NONE" || db::is_own_image_path(path, guide_id)) return {};
  return err("Archive step has an unexpected image path: " + std::string(path));
}

// Binds by the type the value actually has in the row, so that a NULL stays NULL and numbers are
// not turned into text on the way. A type without a case of its own is read as text.
Status bind_column(db::Statement& to, int index, const db::Statement& from, int column) {
  switch (from.column_type(column)) {
    case SQLITE_NULL: return to.bind_null(index);
    case SQLITE_INTEGER: return to.bind(index, from.column_int64(column));
    case SQLITE_FLOAT: return to.bind(index, from.column_double(column));
    default: return to.bind(index, from.column_text(column));
  }
}

// Into `dest`, the images folder of a guide's arrival folder.
Status copy_project_images(const fs::path& source_root, std::string_view source_id, const fs::path& dest) {
  const fs::path source = TRY(db::project_images_dir(source_root, source_id));
  std::error_code ec;
  // A guide without an images folder is no error: nothing is copied. The status is taken without
  // following links, so a link in the folder's place counts as no folder.
  if (!fs::is_directory(fs::symlink_status(source, ec))) return {};
  TRY(create_folders(dest));
  TRY(copy_tree(source, dest, {true, "Walk failed under " + source.string() + ": ", nullptr}));
  return {};
}

// One row of the archive's projects table. The optional fields keep NULL apart from an empty text,
// so that import_guide can write NULL again.
struct ArchiveGuide {
  std::string id, title;
  std::optional<std::string> description, theme_id, author_name, author_machine_id, last_author, last_machine_id;
};

// An empty optional means the archive has no guide with this id, which the merge reports as
// skipped; an error means the query itself failed, which ends the merge.
Result<std::optional<ArchiveGuide>> read_archive_guide(const db::Pool& pool, const std::string& id) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare(
      "SELECT id, title, description, theme_id, author_name, author_machine_id, last_author, last_machine_id "
      "FROM projects WHERE id = ?"));
  TRY(stmt.bind(1, id));
  if (!TRY(stmt.step())) return std::optional<ArchiveGuide>();
  auto text = [&](int c) { return stmt.is_null(c) ? std::optional<std::string>() : std::string(stmt.column_text(c)); };
  ArchiveGuide g{std::string(stmt.column_text(0)),
                 std::string(stmt.column_text(1)),
                 text(2),
                 text(3),
                 text(4),
                 text(5),
                 text(6),
                 text(7)};
  return std::optional<ArchiveGuide>(std::move(g));
}

// What importing the guide needs of the archive, checked for every chosen
// guide before any is imported: a merge brings all its guides or none.
// The texts are the import's own; a guide id that is no folder name is said
// of the guide it belongs to.
Status check_archive_guide(const OpenedArchive& archive, const ArchiveGuide& guide) {
  if (auto images = db::project_images_dir(archive.storage(), guide.id); !images)
    return err("The guide \"" + guide.title + "\" of the archive cannot be imported (" + images.error() +
               "), so no guide was imported.");
  auto lease = TRY(archive.pool().acquire());
  auto steps = TRY(lease->prepare(std::string("SELECT ") + kStepColumns + " FROM steps WHERE project_id = ?"));
  TRY(steps.bind(1, guide.id));
  while (TRY(steps.step())) {
    // These are the same tests import_guide makes while it copies. Making them here for each step
    // means that a bad row in the last chosen guide is found before the first one has been
    // written.
    if (steps.is_null(kImagePathColumn)) return err("Archive step without an image path");
    if (steps.is_null(kIsMaskedColumn)) return err("Archive step without its mask flag");
    TRY(check_image_path(steps.column_text(kImagePathColumn), guide.id));
  }
  return {};
}

// The guide's row and steps in one transaction, its images copied into an
// arrival folder before the commit and put in place after it: a failure
// leaves nothing, and a start after a crash finishes or undoes the guide.
Status import_guide(core::App& app, core::AppState& state, const OpenedArchive& archive, const fs::path& storage,
                    const ArchiveGuide& guide, const std::string& target, const std::string& title) {
  const db::Pool& local = state.pools.local_pool();
  auto lease = TRY(local.acquire());
  // An immediate transaction takes SQLite's write lock at once, so a busy database is reported
  // here and not halfway through the steps. Its statements must be prepared on this same lease to
  // be part of it.
  auto tx = db::Transaction::begin(*lease, db::TransactionKind::Immediate);
  if (!tx) return err("Failed to start live transaction: " + tx.error());
  const Timestamp now = app.services().clock->now();
  {
    auto insert = TRY(lease->prepare(
        "INSERT INTO projects (id, title, description, created_at, updated_at, theme_id, is_synced, author_name, "
        "author_machine_id, last_author, last_machine_id) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"));
    // Ten values for eleven columns, since is_synced is the literal 0. Both timestamps are the
    // time of the import, not the archive's; a guide without a theme gets "default", while absent
    // author fields stay NULL.
    TRY(insert.bind_all(target, title, guide.description, now, now, guide.theme_id.value_or("default"),
                        guide.author_name, guide.author_machine_id, guide.last_author, guide.last_machine_id));
    TRY(insert.run());
  }
  auto archive_lease = TRY(archive.pool().acquire());
  auto steps = TRY(archive_lease->prepare(std::string("SELECT ") + kStepColumns +
                                          " FROM steps WHERE project_id = ? ORDER BY order_index ASC"));
  TRY(steps.bind(1, guide.id));
  auto insert = TRY(lease->prepare(std::string("INSERT INTO steps (id, project_id, ") + kStepColumns +
                                   ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  while (TRY(steps.step())) {
    if (steps.is_null(kImagePathColumn)) return err("Archive step without an image path");
    if (steps.is_null(kIsMaskedColumn)) return err("Archive step without its mask flag");
    const std::string image(steps.column_text(kImagePathColumn));
    TRY(check_image_path(image, guide.id));
    // The one prepared INSERT serves each step in turn, and SQLite refuses new bindings on a
    // statement that has run until it is reset.
    insert.reset();
    // Each step gets a fresh id, so a guide imported a second time does not bring step ids the
    // library already has.
    TRY(insert.bind(1, new_uuid_v4()));
    TRY(insert.bind(2, target));
    for (int c = 0; c < 14; ++c) {
      // Parameters count from 1 and the first two are the step's id and its guide, so column c
      // goes to parameter c + 3: order_index (0) to 3, image_path (6) to 9, viewport_y (13) to 16.
      // The image path is rewritten for the target id, because the guide may arrive under another
      // id than it had in the archive.
      if (c == kImagePathColumn) {
        TRY(insert.bind(c + 3, remap_step_image_path(image, target)));
      } else {
        TRY(bind_column(insert, c + 3, steps, c));
      }
    }
    TRY(insert.run());
  }
  reach_step("guide written");
  const fs::path arriving = TRY(db::arrival_folder(storage, target));
  auto remove_arrival = [&] { db::remove_taken_folder(arriving); };
  if (auto copied = copy_project_images(archive.storage(), guide.id, arriving / "images"); !copied) {
    remove_arrival();
    return copied;
  }
  reach_step("images copied");
  // Up to here the rows are uncommitted and the images sit apart in the arrival folder, so a
  // failed copy or commit only has that folder to remove.
  if (auto committed = tx->commit(); !committed) {
    remove_arrival();
    return err("Failed to commit live transaction: " + committed.error());
  }
  reach_step("guide committed");
  // The commit stands from here on, so a failure no longer removes the arrival folder: it holds
  // the screenshots the next start puts in place.
  if (auto placed = db::place_arrived_folder(arriving, storage, target); !placed) {
    return err("The guide \"" + title + "\" was imported, but its screenshots are not in place yet (" + placed.error() +
               "); the next start puts them there.");
  }
  return {};
}

}  // namespace

platform::Json guides_merge_result_to_json(const GuidesMergeResult& result) {
  return platform::Json{{"importedCount", result.imported_count}, {"skippedMissing", result.skipped_missing}};
}

Result<GuidesMergeResult> merge_guides_from_archive(core::App& app, core::AppState& state, const fs::path& storage,
                                                    const fs::path& archive_path, const std::vector<std::string>& ids) {
  if (ids.empty()) return err("Select at least one guide to import.");
  BackupClaim claim(state.backup_in_progress);
  if (!claim.claimed()) return err(std::string(kBackupInProgress));
  ArchiveReading reading;
  reading.check = [&](const BackupManifest& m) -> Status {
    if (m.archive_kind == ArchiveKind::PresetPack) return err("This archive does not contain guides.");
    emit_backup_import_progress(&app, 0.04f);
    return {};
  };
  // The chosen guides' folders are all it takes in besides the database
  // (ids as the archive writes them, in lowercase).
  reading.only_under.emplace();
  // The closing slash ends the prefix at a whole folder name, so an id that is merely the
  // beginning of another does not take in the other's files.
  for (const std::string& id : ids)
    reading.only_under->push_back(std::string(kStoragePrefix) + "projects/" + to_lower_ascii(id) + "/");
  reading.progress = &app;
  reading.from = 0.04f;
  reading.middle = 0.30f;
  reading.to = 0.45f;
  OpenedArchive archive = TRY(open_archive(archive_path, reading));

  const db::Pool& local = state.pools.local_pool();
  std::set<std::string> existing;
  {
    auto lease = TRY(local.acquire());
    auto stmt = TRY(lease->prepare("SELECT title FROM projects"));
    while (TRY(stmt.step())) existing.emplace(stmt.column_text(0));
  }
  GuidesMergeResult result;
  const std::size_t n = ids.size();
  // Runs parallel to ids: guides[i] belongs to ids[i], and an id the archive lacks keeps its place
  // as an empty optional.
  std::vector<std::optional<ArchiveGuide>> guides;
  for (const std::string& id : ids) {
    guides.push_back(TRY(read_archive_guide(archive.pool(), id)));
    if (guides.back()) TRY(check_archive_guide(archive, *guides.back()));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<ArchiveGuide>& guide = guides[i];
    if (!guide) {
      result.skipped_missing.push_back(ids[i]);
      continue;
    }
    const std::string title = TRY(import_title(local, existing, guide->title));
    // A guide keeps its id where it is free and is a plain UUID (the id
    // becomes a folder name here).
    std::string target = guide->id;
    // An id listed twice is imported twice: the second time the first copy's row is found, so the
    // guide gets a new id, and import_title gives it another title.
    if (!is_canonical_uuid(target) || id_in_use(local, target).value_or(false)) target = new_uuid_v4();
    TRY(import_guide(app, state, archive, storage, *guide, target, title));
    ++result.imported_count;
    // Imports share the range 0.45 to 0.95 by position in the list: with four ids the first ends
    // at 0.575 and the last at 0.95. A skipped id sends no event but still counts in the position.
    emit_backup_import_progress(&app, 0.45f + 0.5f * static_cast<float>(i + 1) / static_cast<float>(n));
  }
  emit_backup_import_progress(&app, 0.98f);
  (void)app.emit(kGuidesMergeCompletedEvent, platform::Json(result.imported_count));
  return result;
}

}  // namespace tesmora::backup

#include "backup/full_restore.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "backup/archive_reader.h"
#include "backup/archive_writer.h"
#include "backup/copy_tree.h"
#include "backup/full_backup.h"
#include "db/export_presets.h"
#include "db/foreign_database.h"
#include "db/pool_open.h"
#include "db/queries/project_queries.h"
#include "db/settings.h"
#include "db/transaction.h"
#include "util/atomic_file.h"
#include "util/create_folders.h"
#include "util/read_file.h"
#include "util/step_hook.h"
#include "util/temp_folder.h"

namespace tesmora::backup {
namespace fs = std::filesystem;
namespace {

// Settings of this computer, not of its library: where its team folders
// and backups are, how it checks the network, whether it starts at sign-in,
// where the page looks for releases. A restore keeps this computer's values
// (or their absence) over the archive's.
constexpr std::array<std::string_view, 8> kMachineSettings = {
    "collaborative_libraries_json", "backup_save_folder_path", "backup_auto_enabled", "launch_at_login_enabled",
    "connectivity_check_url",       "connectivity_trace_url",  "updater_endpoint",    "updater_pubkey"};

Status keep_machine_settings(const db::Pool& live, const fs::path& staged_db) {
  std::vector<std::pair<std::string_view, std::optional<std::string>>> values;
  for (std::string_view key : kMachineSettings) values.emplace_back(key, TRY(db::read_setting(live, key)));
  auto conn = TRY(db::open_foreign_database(staged_db, true));
  auto tx = TRY(db::Transaction::begin(*conn, db::TransactionKind::Immediate));
  for (const auto& [key, value] : values) {
    auto stmt = TRY(conn->prepare(value ? "REPLACE INTO settings (key, value) VALUES (?, ?)"
                                        : "DELETE FROM settings WHERE key = ?"));
    TRY(stmt.bind(1, key));
    if (value) TRY(stmt.bind(2, *value));
    TRY(stmt.run());
  }
  TRY(tx.commit());
  std::fprintf(stderr,
               "Restore: this computer's own settings were kept over the backup's (team folders, backup "
               "folder and schedule, start at sign-in, network checks, release address).\n");
  return {};
}

// The staged library started as the next start will start it: opened and
// migrated, its export presets prepared, its guides listed. What would stop
// that start stops the restore instead, before anything live is touched.
Status check_library_starts(const fs::path& staged) {
  auto fail = [](const std::string& why) {
    return err("The backup's library would not start (" + why + "), so it is not restored.");
  };
  auto pool = db::open_local_pool(staged / "tesmora.db");
  if (!pool) return fail(pool.error());
  Status started = db::initialize_export_presets(*pool, staged);
  if (started) {
    if (auto listed = db::list_projects(*pool); !listed) started = listed.release_error();
  }
  pool->close();
  if (!started) return fail(started.error());
  return {};
}

constexpr std::string_view kPreviousPrefix = "Tesmora_storage_previous_backup_";
// In a restored storage folder until its first start: the name of the
// folder the replaced library was set aside in.
constexpr std::string_view kRestoredOverName = ".tesmora_restored_over";
// The restored library is assembled under this name beside the live one.
constexpr std::string_view kIncomingPrefix = "Tesmora_storage_incoming_";

Status empty_folder(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return err(ec.message());
    if (st.type() == fs::file_type::directory) {
      fs::remove_all(it->path(), ec);
    } else {
      fs::remove(it->path(), ec);
    }
    if (ec) return err(ec.message());
  }
  if (ec) return err(ec.message());
  return {};
}

std::vector<fs::path> folders_named(const fs::path& app_data, std::string_view prefix) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(app_data, ec)) {
    if (entry.path().filename().string().starts_with(prefix) && entry.is_directory(ec)) out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

Status copy_staged_tree(const fs::path& source, const fs::path& target, core::App* progress, float from, float to) {
  std::error_code ec;
  if (!fs::is_directory(target, ec)) TRY(create_folders(target));
  TRY(empty_folder(target));
  TRY(create_folders(target));
  uint64_t files = 0;
  for (fs::recursive_directory_iterator it(source, ec), end; it != end; it.increment(ec)) {
    if (ec) return err("Restore tree walk: " + ec.message());
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) ++files;
  }
  if (ec) return err("Restore tree walk: " + ec.message());
  TRY(copy_tree(source, target, {true, "Restore tree walk: ", [&](uint64_t copied) {
                                   if (progress)
                                     emit_backup_import_progress(progress, progress_in_window(from, to, copied, files));
                                 }}));
  emit_backup_import_progress(progress, to);
  return {};
}

Status run_full_restore(core::App& app, core::AppState& state, const fs::path& source, bool& restart_needed) {
  BackupClaim claim(state.backup_in_progress);
  if (!claim.claimed()) return err(std::string(kBackupInProgress));
  TempFolder staging = TRY(TempFolder::create("tesmora-restore-"));
  const fs::path staged = TRY(prepare_restore_staging(source, staging.path(), &app));
  TRY(keep_machine_settings(state.pools.local_pool(), staged / "tesmora.db"));
  TRY(check_library_starts(staged));
  emit_backup_import_progress(&app, 0.66f);
  const fs::path app_data = TRY(app.services().folders->app_data_dir());
  const fs::path storage = app_data / "storage";
  if (!storage.has_parent_path()) return err("Invalid application data layout.");
  const std::string secs = std::to_string(unix_now_secs(*app.services().clock));
  const fs::path previous = app_data / (std::string(kPreviousPrefix) + secs);
  const fs::path incoming = app_data / (std::string(kIncomingPrefix) + secs);

  state.pools.local_pool().close();
  reach_step("closed");
  emit_backup_import_progress(&app, 0.68f);
  // From here every ending needs a restart: the database is closed.
  restart_needed = true;
  auto fail = [&](std::string text) { return err(std::move(text)); };
  // The new library is assembled beside the live one, which stays as it is
  // until the copy is complete.
  emit_backup_import_progress(&app, 0.70f);
  if (auto copied = copy_staged_tree(staged, incoming, &app, 0.70f, 0.86f); !copied) {
    std::error_code ec;
    fs::remove_all(incoming, ec);
    std::string text = "Could not unpack backup into storage. The app will restart: " + copied.error();
    if (ec) text += " The partly unpacked copy was left at " + incoming.string() + ".";
    return fail(text);
  }
  // The restored library names the one it replaces, for its first start.
  if (auto marked = write_file_atomically(incoming / kRestoredOverName, previous.filename().string()); !marked) {
    std::error_code ec;
    fs::remove_all(incoming, ec);
    return fail("Could not unpack backup into storage. The app will restart: " + marked.error());
  }
  reach_step("copied");
  std::error_code ec;
  bool moved_aside = false;
  if (fs::is_directory(storage, ec)) {
    fs::rename(storage, previous, ec);
    if (ec) {
      const std::string reason = ec.message();
      fs::remove_all(incoming, ec);
      return fail("Could not replace the live storage folder (access denied?). The app will restart: " + reason);
    }
    moved_aside = true;
  }
  reach_step("moved aside");
  fs::rename(incoming, storage, ec);
  if (ec) {
    const std::string reason = ec.message();
    // The previous library goes back in place before the restart.
    if (moved_aside) fs::rename(previous, storage, ec);
    return fail("Could not prepare the storage folder (access denied?). The app will restart: " + reason);
  }
  reach_step("swapped");
  emit_backup_import_progress(&app, 0.87f);
  emit_backup_import_progress(&app, 0.93f);
  // The library from before stays beside the restored one until a start
  // has opened the restored one (forget_libraries_before_restore).
  reach_step("cleaned");
  emit_backup_import_progress(&app, 0.96f);
  emit_backup_import_progress(&app, 0.98f);
  return {};
}

void recover_interrupted_restore(const fs::path& app_data) {
  std::error_code ec;
  const fs::path storage = app_data / "storage";
  const auto incoming = folders_named(app_data, kIncomingPrefix);
  if (!fs::exists(fs::symlink_status(storage, ec)) && !incoming.empty() &&
      !folders_named(app_data, kPreviousPrefix).empty()) {
    // The live folder was set aside only after the copy was complete: the
    // copy is the restored library.
    fs::rename(incoming.back(), storage, ec);
    return;
  }
  // A copy left by a restore that ended before the swap: the live library
  // was never touched.
  if (fs::is_directory(storage, ec)) {
    for (const auto& copy : incoming) fs::remove_all(copy, ec);
  }
}

namespace {

// The folder of the library a restore replaced, as the restored storage
// names it; nullopt when it names none of ours.
std::optional<fs::path> library_before_restore(const fs::path& app_data) {
  auto name = read_whole_file(app_data / "storage" / kRestoredOverName);
  if (!name || !name->starts_with(kPreviousPrefix) || name->find('/') != std::string::npos) return std::nullopt;
  std::error_code ec;
  const fs::path folder = app_data / *name;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return std::nullopt;
  return folder;
}

}  // namespace

void forget_libraries_before_restore(const fs::path& app_data) {
  std::error_code ec;
  if (auto previous = library_before_restore(app_data)) fs::remove_all(*previous, ec);
  fs::remove(app_data / "storage" / kRestoredOverName, ec);
}

bool put_back_library_before_restore(const fs::path& app_data, const std::string& why) {
  const auto previous = library_before_restore(app_data);
  if (!previous) return false;
  const fs::path storage = app_data / "storage";
  // The restored library is kept, not removed: it is what the user chose.
  const std::string name = previous->filename().string();
  const fs::path failed = app_data / ("Tesmora_storage_failed_restore_" + name.substr(kPreviousPrefix.size()));
  std::error_code ec;
  fs::rename(storage, failed, ec);
  if (ec) return false;
  fs::rename(*previous, storage, ec);
  if (ec) {
    fs::rename(failed, storage, ec);
    return false;
  }
  std::fprintf(stderr, "%s\n",
               fmt::format("The restored library could not be opened ({}); the library from before the restore is "
                           "back in place, and the restored one was kept at {}.",
                           why, failed.string())
                   .c_str());
  return true;
}

}  // namespace tesmora::backup

#include "app/initialize_app.h"

#include <filesystem>
#include <system_error>

#include "app/startup_hooks.h"
#include "backup/archive_writer.h"
#include "backup/full_restore.h"
#include "backup/prefs.h"
#include "collaboration/edit_check.h"
#include "core/editing_identity.h"
#include "core/launch_at_login.h"
#include "core/state.h"
#include "db/foreign_database.h"
#include "db/guide_removal.h"
#include "db/pool_open.h"
#include "db/queries/project_queries.h"
#include "db/settings.h"
#include "updater/installation.h"
#include "updater/package_install.h"
#include "util/create_folders.h"
#include "util/folder_claim.h"
#include "util/temp_folder.h"

namespace tesmora::app {
namespace {

namespace fs = std::filesystem;

Result<fs::path> app_data_dir(core::App& app) {
  auto data_dir = app.services().folders->app_data_dir();
  if (!data_dir.ok()) return err("failed to get app data dir: " + data_dir.error());
  return data_dir.value();
}

Result<fs::path> prepare_storage_dir(const fs::path& data_dir) {
  backup::recover_interrupted_restore(data_dir);
  fs::path storage = data_dir / "storage";
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(storage, ec))) TRY(create_folders(storage));
  return storage;
}

// The library opened and migrated and its export presets prepared: what of
// the start the library itself decides.
Result<db::Pool> open_prepared_library(core::App& app, const fs::path& data_dir) {
  const fs::path storage = TRY(prepare_storage_dir(data_dir));
  const fs::path database = storage / "tesmora.db";
  // SQLite's statistics, which only another's file brings (a restore by an
  // earlier version kept them), cost every connection their reading.
  std::error_code ec;
  if (fs::exists(database, ec)) (void)db::drop_statistics(database);
  db::Pool pool = TRY(db::open_local_pool(database));
  if (auto prepared = prepare_export_presets(app, pool, storage); !prepared) {
    pool.close();
    return prepared.release_error();
  }
  return pool;
}

// The local library. A library a restore just put in place that does not
// start gives way to the one from before the restore, which is kept until
// the restored one has started the whole way.
Result<db::Pool> open_local_library(core::App& app, const fs::path& data_dir) {
  auto pool = open_prepared_library(app, data_dir);
  if (!pool && backup::put_back_library_before_restore(data_dir, pool.error()))
    pool = open_prepared_library(app, data_dir);
  const fs::path storage = data_dir / "storage";
  // A delete cut off after its folder was taken away: its rows go now. A
  // merge cut off before its screenshots were in place: they go in or away.
  if (pool) {
    db::finish_guide_removals(storage, [&](std::string_view id) { return db::delete_project_row(pool.value(), id); });
    db::finish_guide_arrivals(storage, [&](std::string_view id) {
      auto project = db::load_project(pool.value(), id);
      return project.ok() && project.value().has_value();
    });
  }
  return pool;
}

std::optional<std::string> read_display_name(const db::Pool& local_pool) {
  auto name = db::read_setting(local_pool, core::kDisplayNameKey);
  return name.ok() ? name.value() : std::nullopt;
}

// A main window that is missing or cannot tell counts as focused.
bool main_window_focused(core::App& app) {
  auto main = app.window("main");
  if (!main) return true;
  auto focused = main->is_focused();
  return !focused.ok() || focused.value();
}

}  // namespace

Status initialize_app(core::App& app, std::shared_ptr<recorder::RecorderShared> recorder) {
  const fs::path data_dir = TRY(app_data_dir(app));
  db::Pool local_pool = TRY(open_local_library(app, data_dir));
  const fs::path storage = data_dir / "storage";
  // The page may load local files only from the storage folder (screenshots,
  // branding); team-library folders join when their libraries open.
  app.shell().set_asset_roots({storage});
  auto display_name = read_display_name(local_pool);
  OpenedTeamLibraries libraries = open_team_libraries(app, local_pool);
  auto monitors = list_monitors(app);

  core::AppStateInit init;
  init.team_folder_services = collaboration::team_folder_services();
  init.local_pool = local_pool;
  init.library_pools = std::move(libraries.pools);
  init.library_watchers = std::move(libraries.watchers);
  init.recorder = std::move(recorder);
  init.displays = std::move(monitors);
  init.current_display_name = std::move(display_name);
  auto state = std::make_shared<core::AppState>(std::move(init));
  app.manage(state);

  // Nothing after the library's own start can fail the start: the library
  // from before a restore is no longer needed.
  backup::forget_libraries_before_restore(data_dir);
  start_team_libraries(app, libraries.due);
  core::record_main_window_focus(*state, *app.services().clock, main_window_focused(app));
  spawn_idle_backup_loop(app);
  // What killed runs left in the temporary folder (unpacked archives,
  // snapshots, browser profiles, downloads) goes; what running ones use stays.
  app.runtime().spawn("remove_abandoned_temporary_folders", [&app, local_pool] {
    (void)TempFolder::remove_abandoned();
    // The work folder of a backup or pack that a killed run was writing:
    // wherever it was made, and in the automatic backups' folder.
    if (auto record = backup::archive_work_record(*app.services().folders))
      (void)backup::remove_abandoned_archive_work(*record);
    if (auto prefs = backup::load_backup_prefs(local_pool); prefs.ok() && prefs.value().save_folder_path) {
      (void)remove_abandoned_folders(*prefs.value().save_folder_path, backup::is_archive_work_folder_name);
    }
    // And beside an installation, what an update killed midway left.
    if (const auto& program = app.services().program)
      if (auto installation = updater::find_installation(program->executable()))
        (void)updater::remove_abandoned_staging(*installation);
  });
  app.runtime().spawn("launch_at_login",
                      [&app, local_pool] { core::sync_launch_at_login(*app.services().autostart, local_pool); });
  return {};
}

}  // namespace tesmora::app

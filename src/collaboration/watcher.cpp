#include "collaboration/watcher.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "app/state.h"
#include "collaboration/folder_retry.h"
#include "collaboration/locks.h"
#include "collaboration/path_match.h"
#include "collaboration/project_file.h"
#include "collaboration/watcher_sync.h"
#include "util/text.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool has_extension(const fs::path& path, std::string_view extension) {
  const std::string ext = path.extension().string();
  return is_valid_utf8(ext) && ext == extension;
}

void emit_updated(app::App& app, const std::string& library_id) { (void)app.emit(kRegistryUpdated, library_id); }

void handle_library_change(app::App& app, const std::string& library_id, const fs::path& team_folder,
                           const std::vector<fs::path>& paths) {
  const bool json = std::any_of(paths.begin(), paths.end(), [](const fs::path& p) { return has_extension(p, ".json"); });
  const bool lock = std::any_of(paths.begin(), paths.end(), [](const fs::path& p) { return has_extension(p, ".lock"); });
  if (json) {
    if (auto state = app.try_state()) sync_library_after_change(app, *state, library_id, team_folder);
    emit_updated(app, library_id);
  } else if (lock) {
    emit_updated(app, library_id);
  }
}

void poll_library_changes(app::App& app, const fs::path& team_folder, const std::string& library_id,
                          const std::shared_ptr<std::atomic<bool>>& running) {
  std::string locks;
  std::string projects = project_files_fingerprint(team_folder);
  for (;;) {
    if (!running->load()) return;
    if (!app.runtime().sleep_for(1000ms)) return;
    if (!running->load()) return;
    bool locks_changed = false;
    if (std::string now = lock_fingerprint(team_folder); now != locks) {
      locks = std::move(now);
      locks_changed = true;
    }
    std::string now = project_files_fingerprint(team_folder);
    if (now == projects) {
      if (locks_changed) emit_updated(app, library_id);
      continue;
    }
    projects = std::move(now);
    if (auto state = app.try_state()) sync_library_after_change(app, *state, library_id, team_folder);
    emit_updated(app, library_id);
  }
}

}  // namespace

void on_library_fs_event(app::App& app, const std::string& library_id, const fs::path& team_folder,
                         const platform::FolderEvent& event) {
  if (event.error) {
    std::string line = "watch error: " + *event.error;
    for (const auto& path : event.paths) line += " " + path.string();
    std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  const bool qualifies = std::any_of(event.paths.begin(), event.paths.end(), [](const fs::path& p) {
    return has_extension(p, ".json") || has_extension(p, ".lock");
  });
  if (!qualifies) return;
  app.runtime().spawn("library change", [&app, library_id, team_folder, paths = event.paths] {
    handle_library_change(app, library_id, team_folder, paths);
  });
}

Result<std::unique_ptr<app::LibraryWatcher>> start_library_watcher(app::App& app, const std::string& library_id,
                                                                   const fs::path& team_folder) {
  auto watcher = app.services().folder_watcher;
  if (!watcher) return err("File watching is not available: " + team_folder.string());
  auto watch = TRY(watcher->watch(team_folder, [&app, library_id, team_folder](const platform::FolderEvent& event) {
    on_library_fs_event(app, library_id, team_folder, event);
  }));
  auto running = std::make_shared<std::atomic<bool>>(true);
  app.runtime().spawn("library poll", [&app, team_folder, library_id, running] {
    poll_library_changes(app, team_folder, library_id, running);
  });
  return std::unique_ptr<app::LibraryWatcher>(std::make_unique<TeamFolderWatcher>(std::move(watch), running));
}

std::string lock_fingerprint(const fs::path& team_folder) {
  std::string out;
  for (const auto& [id, lock] : list_lock_files(team_folder)) {
    if (!out.empty()) out += '|';
    out += id + ":" + lock.machine_id + ":" + format_timestamp_json(lock.expires_at) + ":" +
           (lock.releasing ? "true" : "false") + ":" + std::to_string(lock.content_version.value_or(0));
  }
  return out;
}

std::string project_files_fingerprint(const fs::path& team_folder) {
  std::vector<std::string> items;
  std::error_code ec;
  for (fs::directory_iterator it(projects_dir(team_folder), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    const std::string name = folder.filename().string();
    if (!is_real_dir(folder) || !is_valid_utf8(name)) continue;
    if (name.starts_with(".publish-") || name.starts_with(".trash-")) continue;
    // A folder named by its guide id needs no look inside; only other
    // names (copies made by a synchronisation client) are read for theirs.
    auto id = is_uuid_text(name) ? std::optional<std::string>(name) : project_id_of_folder(folder, name);
    if (!id) continue;
    const fs::path file = folder / "project.json";
    if (!entry_exists(file)) continue;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      items.push_back(*id + ":missing");
      continue;
    }
    items.push_back(*id + ":" + std::to_string(std::max<int64_t>(0, st.st_mtim.tv_sec)) + ":" +
                    std::to_string(st.st_size));
  }
  std::sort(items.begin(), items.end());
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += '|';
    out += item;
  }
  return out;
}

}  // namespace tesmora::collaboration

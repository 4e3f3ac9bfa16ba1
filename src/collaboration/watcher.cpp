#include "collaboration/watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "collaboration/folder_changes.h"
#include "collaboration/folder_retry.h"
#include "collaboration/locks.h"
#include "collaboration/path_match.h"
#include "collaboration/project_file.h"
#include "collaboration/watcher_sync.h"
#include "core/state.h"
#include "util/file_identity.h"
#include "util/text.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool has_extension(const fs::path& path, std::string_view extension) {
  const std::string ext = path.extension().string();
  return is_valid_utf8(ext) && ext == extension;
}

}  // namespace

// What the file watcher and the poll of one library share, so that one
// change in the folder leads to one rebuild and one event, however many
// notifications and ticks see it.
struct LibraryChanges {
  core::App& app;
  std::string library_id;
  fs::path team_folder;
  std::mutex mutex;
  // A rebuild is waiting for the burst of changes to settle: later changes
  // need no rebuild of their own.
  bool rebuild_queued = false;
  // A rebuild gave up before reading the folder: the changes it was for are
  // still to be read, and the fingerprints may not show them (a file of the
  // same size and second, a sync client's copy beside a project file).
  bool rebuild_owed = false;
  // The folder's fingerprints as last reported.
  std::string projects;
  std::string locks;
  LockPoll lock_poll;

  LibraryChanges(core::App& a, std::string id, fs::path folder)
      : app(a), library_id(std::move(id)), team_folder(std::move(folder)) {}

  // True when the caller should rebuild (nothing queued yet).
  bool queue_rebuild() {
    std::lock_guard hold(mutex);
    if (rebuild_queued) return false;
    rebuild_queued = true;
    return true;
  }

  void rebuild() {
    bool read = false;
    auto settled = [this, &read] {
      // What is read from here on is what the rebuild covers.
      std::string now = project_files_fingerprint(team_folder);
      std::lock_guard hold(mutex);
      rebuild_queued = false;
      rebuild_owed = false;
      projects = std::move(now);
      read = true;
    };
    if (auto state = app.try_state()) {
      sync_library_after_change(app, *state, library_id, team_folder, settled);
    } else {
      settled();
    }
    if (!read) {
      // A rebuild that gave up before reading the folder (the library was
      // claimed for too long, the program is ending) must not block the
      // next one, and the poll makes up for it.
      std::lock_guard hold(mutex);
      rebuild_queued = false;
      rebuild_owed = true;
    }
    emit_registry_updated(app, library_id);
  }

  // Reports a change of the lock files once.
  void report_locks() {
    std::string now = lock_fingerprint(team_folder);
    {
      std::lock_guard hold(mutex);
      if (now == locks) return;
      locks = std::move(now);
    }
    note_folder_changed(team_folder);
    emit_registry_updated(app, library_id);
  }

  void poll_locks() {
    if (lock_poll_due(lock_poll, team_folder)) report_locks();
  }

  bool projects_changed() {
    std::string now = project_files_fingerprint(team_folder);
    std::lock_guard hold(mutex);
    if (rebuild_queued || (now == projects && !rebuild_owed)) return false;
    note_folder_changed(team_folder);
    return true;
  }
};

namespace {

void handle_library_change(const std::shared_ptr<LibraryChanges>& changes, const std::vector<fs::path>& paths) {
  const bool json =
      std::any_of(paths.begin(), paths.end(), [](const fs::path& p) { return has_extension(p, ".json"); });
  if (json) {
    changes->rebuild();
  } else {
    changes->report_locks();
  }
}

void poll_library_changes(const std::shared_ptr<LibraryChanges>& changes,
                          const std::shared_ptr<std::atomic<bool>>& running) {
  core::App& app = changes->app;
  {
    std::string first = project_files_fingerprint(changes->team_folder);
    std::lock_guard hold(changes->mutex);
    changes->projects = std::move(first);
  }
  PollPace pace;
  for (;;) {
    if (!running->load()) return;
    if (!app.runtime().sleep_for(1000ms)) return;
    if (!running->load()) return;
    if (!pace.look_now(changes->team_folder)) continue;
    changes->poll_locks();
    if (changes->projects_changed() && changes->queue_rebuild()) changes->rebuild();
    pace.looked();
  }
}

}  // namespace

void on_library_fs_event(const std::shared_ptr<LibraryChanges>& changes, const platform::FolderEvent& event) {
  // Before anything else, while the watch still counts as busy: what was
  // read from the folder before this event is out of date.
  note_folder_changed(changes->team_folder);
  if (event.error) {
    std::string line = "watch error: " + *event.error;
    for (const auto& path : event.paths) line += " " + path.string();
    std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  const bool json =
      std::any_of(event.paths.begin(), event.paths.end(), [](const fs::path& p) { return has_extension(p, ".json"); });
  const bool lock =
      std::any_of(event.paths.begin(), event.paths.end(), [](const fs::path& p) { return has_extension(p, ".lock"); });
  if (!json && !lock) return;
  // A rebuild already waiting will read this change too.
  if (json && !changes->queue_rebuild()) return;
  changes->app.runtime().spawn("library change",
                               [changes, paths = event.paths] { handle_library_change(changes, paths); });
}

Result<std::unique_ptr<core::LibraryWatcher>> start_library_watcher(core::App& app, const std::string& library_id,
                                                                    const fs::path& team_folder) {
  auto watcher = app.services().folder_watcher;
  if (!watcher) return err("File watching is not available: " + team_folder.string());
  auto changes = std::make_shared<LibraryChanges>(app, library_id, team_folder);
  auto watch = TRY(watcher->watch(
      team_folder, [changes](const platform::FolderEvent& event) { on_library_fs_event(changes, event); }));
  auto running = std::make_shared<std::atomic<bool>>(true);
  app.runtime().spawn("library poll", [changes, running] { poll_library_changes(changes, running); });
  return std::unique_ptr<core::LibraryWatcher>(
      std::make_unique<TeamFolderWatcher>(team_folder, std::move(watch), running));
}

TeamFolderWatcher::TeamFolderWatcher(fs::path team_folder, std::unique_ptr<platform::FolderWatch> watch,
                                     std::shared_ptr<std::atomic<bool>> running)
    : team_folder_(std::move(team_folder)), watch_(std::move(watch)), running_(std::move(running)) {
  register_folder_watch(team_folder_, watch_.get());
}

TeamFolderWatcher::~TeamFolderWatcher() {
  forget_folder_watch(team_folder_, watch_.get());
  running_->store(false);
}

bool PollPace::look_now(const fs::path& team_folder) {
  constexpr int kTicksPerQuietLook = 10;
  count_ = settled_change_count(team_folder);
  if (count_ && count_ == looked_at_ && ++quiet_ticks_ < kTicksPerQuietLook) return false;
  quiet_ticks_ = 0;
  return true;
}

bool lock_poll_due(LockPoll& poll, const fs::path& team_folder) {
  const auto folder = file_identity(locks_dir(team_folder));
  const bool still = folder && poll.folder && *folder == *poll.folder && !changed_lately(*folder);
  if (still && ++poll.ticks_since_read < 10) return false;
  poll.ticks_since_read = 0;
  poll.folder = folder;
  return true;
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
  // Looked at every second: each file is stat'ed from the open folder, not
  // walked to from the root again.
  std::vector<std::string> items;
  const fs::path projects = projects_dir(team_folder);
  DIR* dir = ::opendir(projects.c_str());
  if (!dir) return "";
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.starts_with(".") || !is_valid_utf8(name)) continue;
    struct stat st {};
    const bool folder =
        entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN &&
                                    ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode));
    if (!folder) continue;
    // A folder named by its guide id needs no look inside; only other
    // names (copies made by a synchronisation client) are read for theirs.
    auto id = is_uuid_text(name) ? std::optional<std::string>(name) : project_id_of_folder(projects / name, name);
    if (!id) continue;
    const std::string file = name + "/project.json";
    if (::fstatat(fd, file.c_str(), &st, 0) != 0) {
      // A link that leads nowhere is a file that vanished; no entry is none.
      if (::fstatat(fd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) items.push_back(*id + ":missing");
      continue;
    }
    items.push_back(*id + ":" + std::to_string(std::max<int64_t>(0, st.st_mtim.tv_sec)) + ":" +
                    std::to_string(st.st_size));
  }
  ::closedir(dir);
  std::sort(items.begin(), items.end());
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += '|';
    out += item;
  }
  return out;
}

}  // namespace tesmora::collaboration

#pragma once

// Noticing changes that other machines make to a team folder: a recursive
// file watcher and a once-a-second poll of two fingerprints of the folder.
// Both end in one coalesced rebuild of the library's cache and the event
// "collaboration_registry_updated" with the library id; a change of the lock
// files alone sends the event without a rebuild. A change seen by both (or
// by many notifications) is reported once.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/library_watcher.h"
#include "platform/folder_watcher.h"
#include "util/file_identity.h"
#include "util/result.h"

namespace tesmora::collaboration {

inline constexpr std::string_view kRegistryUpdated = "collaboration_registry_updated";

// Tells every window that the library changed; a failed emission is ignored.
inline void emit_registry_updated(core::App& app, const std::string& library_id) {
  (void)app.emit(kRegistryUpdated, library_id);
}

// The handle kept in library_watchers: dropping it stops the file watcher
// and (at its next check) the poll task.
class TeamFolderWatcher final : public core::LibraryWatcher {
 public:
  TeamFolderWatcher(std::filesystem::path team_folder, std::unique_ptr<platform::FolderWatch> watch,
                    std::shared_ptr<std::atomic<bool>> running);
  ~TeamFolderWatcher() override;
  const std::shared_ptr<std::atomic<bool>>& running() const { return running_; }

 private:
  std::filesystem::path team_folder_;
  std::unique_ptr<platform::FolderWatch> watch_;
  std::shared_ptr<std::atomic<bool>> running_;
};

// Watches the team folder and starts its poll task; fails with the file
// watcher's error (no poll task then).
Result<std::unique_ptr<core::LibraryWatcher>> start_library_watcher(core::App& app, const std::string& library_id,
                                                                    const std::filesystem::path& team_folder);

struct LibraryChanges;
// The watcher's callback: a notification naming a ".json" file queues one
// rebuild (unless one is already waiting), one naming a ".lock" file
// reports the lock files if they changed.
void on_library_fs_event(const std::shared_ptr<LibraryChanges>& changes, const platform::FolderEvent& event);

// Whether a tick of the poll looks at the folder: every tick, except while
// the folder's watch has told of every change and none came since the last
// look; then every tenth, the watch telling of what changes meanwhile.
class PollPace {
 public:
  bool look_now(const std::filesystem::path& team_folder);
  // After the look: the count read before it, so that a change told
  // during the look is looked at next time.
  void looked() { looked_at_ = count_; }

 private:
  std::optional<uint64_t> count_;
  std::optional<uint64_t> looked_at_;
  int quiet_ticks_ = 0;
};

// The poll's look at the lock files. Every writer of this program replaces
// a lock file by a rename, which changes the locks folder; so the files are
// read when the folder changed, and every tenth tick for writers that write
// in place (the file watcher tells of those at once where it can see them).
struct LockPoll {
  std::optional<FileIdentity> folder;  // the locks folder when last read
  int ticks_since_read = 0;
};
bool lock_poll_due(LockPoll& poll, const std::filesystem::path& team_folder);

// "<id>:<machine>:<expires>:<releasing>:<version>" per guide with a lock,
// by id, joined with "|".
std::string lock_fingerprint(const std::filesystem::path& team_folder);
// "<id>:<mtime seconds>:<size>" per guide folder with a project.json
// ("<id>:missing" when it vanished between two looks), sorted, joined with "|".
std::string project_files_fingerprint(const std::filesystem::path& team_folder);

}  // namespace tesmora::collaboration

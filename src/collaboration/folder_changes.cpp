/*
 * Keeps a process-wide change count for each team folder, keyed by its native path text, beside a
 * borrowed pointer to the folder's watch. Registering a watch, forgetting it and noting a change
 * move the count on, and FolderMemo compares it with the count its value was made at. One mutex is
 * held through each call, including the question put to the watch.
 */
#include "collaboration/folder_changes.h"

namespace tesmora::collaboration {
namespace {

struct Watched {
  const platform::FolderWatch* watch = nullptr;
  uint64_t changes = 0;
};

std::mutex watched_mutex;
std::map<std::string, Watched>& watched() {
  static std::map<std::string, Watched> folders;
  return folders;
}

}  // namespace

void register_folder_watch(const std::filesystem::path& team_folder, const platform::FolderWatch* watch) {
  std::lock_guard hold(watched_mutex);
  Watched& entry = watched()[team_folder.native()];
  entry.watch = watch;
  ++entry.changes;
}

void forget_folder_watch(const std::filesystem::path& team_folder, const platform::FolderWatch* watch) {
  std::lock_guard hold(watched_mutex);
  auto it = watched().find(team_folder.native());
  // A watch forgotten after its successor registered must not clear the successor's pointer.
  if (it != watched().end() && it->second.watch == watch) {
    // The entry and its count stay, so a later registration counts on and no old count returns to
    // match a stale value.
    it->second.watch = nullptr;
    ++it->second.changes;
  }
}

void note_folder_changed(const std::filesystem::path& team_folder) {
  std::lock_guard hold(watched_mutex);
  auto it = watched().find(team_folder.native());
  if (it != watched().end()) ++it->second.changes;
}

std::optional<uint64_t> settled_change_count(const std::filesystem::path& team_folder) {
  std::lock_guard hold(watched_mutex);
  auto it = watched().find(team_folder.native());
  if (it == watched().end() || !it->second.watch || !it->second.watch->settled()) return std::nullopt;
  return it->second.changes;
}

}  // namespace tesmora::collaboration

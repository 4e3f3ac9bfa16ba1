#pragma once

// What is known of a watched team folder without looking at it: a count of
// the changes its watcher told of (events, and what the watcher's poll saw
// change). A value read from the folder stays right for as long as the
// count stays and the watcher has told everything (FolderWatch::settled),
// so the page's poll of an idle library reads no file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/folder_watcher.h"

namespace tesmora::collaboration {

// The watch that tells of the folder's changes, until it is forgotten.
void register_folder_watch(const std::filesystem::path& team_folder, const platform::FolderWatch* watch);
void forget_folder_watch(const std::filesystem::path& team_folder, const platform::FolderWatch* watch);

void note_folder_changed(const std::filesystem::path& team_folder);

// The folder's change count, when its watch has told of every change made
// so far; nullopt when only a look can tell (no watch, or one that cannot).
std::optional<uint64_t> settled_change_count(const std::filesystem::path& team_folder);

// One value per team folder, kept while the folder's change count stays.
template <typename T>
class FolderMemo {
 public:
  // The kept value when the folder is settled at the count it was made at;
  // otherwise `make()` (kept when the folder was settled before it began).
  std::shared_ptr<const T> get(const std::filesystem::path& team_folder, const std::function<T()>& make) {
    return get(team_folder, make, false);
  }
  // The same, but nullptr instead of a value that could not be kept.
  std::shared_ptr<const T> get_if_settled(const std::filesystem::path& team_folder, const std::function<T()>& make) {
    return get(team_folder, make, true);
  }

 private:
  std::shared_ptr<const T> get(const std::filesystem::path& team_folder, const std::function<T()>& make,
                               bool settled_only) {
    const auto count = settled_change_count(team_folder);
    if (!count && settled_only) return nullptr;
    if (count) {
      std::lock_guard hold(mutex_);
      auto it = values_.find(team_folder.native());
      if (it != values_.end() && it->second.first == *count) return it->second.second;
    }
    auto value = std::make_shared<const T>(make());
    if (count) {
      std::lock_guard hold(mutex_);
      values_.insert_or_assign(team_folder.native(), std::make_pair(*count, value));
    }
    return value;
  }

  std::mutex mutex_;
  std::map<std::string, std::pair<uint64_t, std::shared_ptr<const T>>> values_;
};

}  // namespace tesmora::collaboration

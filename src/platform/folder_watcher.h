#pragma once

// Watching a folder tree for changes: the team folders of team libraries,
// which other machines change through a synchronisation client.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace tesmora::platform {

// One notification: the paths it concerns, or the watcher's error (its kind
// and the paths concerned, as text).
struct FolderEvent {
  std::vector<std::filesystem::path> paths;
  std::optional<std::string> error;
};

// A running watch; dropping it stops the notifications and the watcher's
// thread (a callback under way finishes first).
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // Every change made under the folder before this call has been handed to
  // on_event (none is waiting to be read or is being handed over), and no
  // part of the tree went unwatched. False when the watch cannot tell (on a
  // file system that other machines write, say).
  virtual bool settled() const { return false; }
};

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;
  // Watches `folder` and everything below it, folders made later included;
  // `on_event` runs on the watcher's own thread and must not block. Fails
  // when the folder cannot be watched (missing, not readable).
  virtual Result<std::unique_ptr<FolderWatch>> watch(const std::filesystem::path& folder,
                                                     std::function<void(const FolderEvent&)> on_event) = 0;
};

}  // namespace tesmora::platform

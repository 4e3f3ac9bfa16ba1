#pragma once

// The handle of a running team-folder watcher; dropping it stops the watcher.
// The watcher itself belongs to the team-library code, which derives from it.

namespace tesmora::core {

class LibraryWatcher {
 public:
  virtual ~LibraryWatcher() = default;
};

}  // namespace tesmora::core

#pragma once

// The user's folders the program keeps its files in.
// Linux: $XDG_DATA_HOME/com.tesmora.desktop (default ~/.local/share/...),
// $XDG_CACHE_HOME/tesmora and $XDG_STATE_HOME/tesmora (defaults ~/.cache,
// ~/.local/state), the last two created 0700 and checked to be the user's
// own directories, not links.

#include <filesystem>

#include "util/result.h"

namespace tesmora::platform {

class Folders {
 public:
  virtual ~Folders() = default;
  // The application data folder (not created here).
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
  // The per-user folder of disposable caches (team-library cache databases).
  virtual Result<std::filesystem::path> cache_dir() const = 0;
  // The per-user folder of persistent working state (working copies).
  virtual Result<std::filesystem::path> state_dir() const = 0;
};

}  // namespace tesmora::platform

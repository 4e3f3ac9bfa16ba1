#pragma once

// Showing places on disk in the user's file manager.
// Linux: the FileManager1 D-Bus interface with file:// URIs, else xdg-open of
// the folder started with an argument list. A file is never handed to a
// program that might run it: only folders are opened, and a file is shown by
// selecting it inside its folder. Double: a recorder of the calls.

#include <filesystem>

#include "util/result.h"

namespace tesmora::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens `folder` in the file manager. Does not wait for the file manager.
  virtual Status open_folder(const std::filesystem::path& folder) = 0;
  // Opens the folder that holds `file` with the file selected.
  virtual Status reveal_file(const std::filesystem::path& file) = 0;
};

}  // namespace tesmora::platform

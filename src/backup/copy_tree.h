#pragma once

// Copying a folder's regular files into another folder (links not
// followed, files of the same name replaced), as the restore and both
// merges do.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "util/result.h"

namespace tesmora::backup {

struct TreeCopy {
  // Folders are made in the target too, empty ones included; otherwise only
  // as the parents of copied files.
  bool folders = true;
  // A failed walk gives this text followed by the walker's message.
  std::string walk_error;
  // Called after each copied file with the count so far.
  std::function<void(uint64_t copied)> copied;
};

// The number of files copied. The target itself is expected to exist.
Result<uint64_t> copy_tree(const std::filesystem::path& source, const std::filesystem::path& target,
                           const TreeCopy& how);

}  // namespace tesmora::backup

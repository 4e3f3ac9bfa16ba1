#pragma once

// Files that readers must never see half written: the bytes go to a
// temporary name in the same folder, which is then renamed into place.

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace tesmora {

// Writes `bytes` to `target`, replacing a file of that name.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);
// Copies the regular file `source` to `target` the same way.
Status copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace tesmora

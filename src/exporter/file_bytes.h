#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace tesmora::exporter {

// The whole file, or none when it is missing, not a regular file or cannot
// be read to its end.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

// Creates or replaces the file with `bytes`. The error is the file system's
// own text ("Permission denied", "No such file or directory", ...).
Status write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tesmora::exporter

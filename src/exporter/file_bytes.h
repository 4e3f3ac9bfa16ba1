#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tesmora::exporter {

// The whole file, or none when it is missing, not a regular file or cannot
// be read to its end.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace tesmora::exporter

#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/atomic_file.h"
#include "util/read_file.h"
#include "util/result.h"

namespace tesmora::exporter {

// Creates or replaces the file with `bytes`. The error is the file system's
// own text ("Permission denied", "No such file or directory", ...).
Status write_file_bytes(const std::filesystem::path& path, std::string_view bytes);
// The same with bytes that come in pieces: `produce` hands each to the
// writer it is given, and its failure is answered as it is.
Status write_file_in_pieces(const std::filesystem::path& path,
                            const std::function<Status(const PieceWriter&)>& produce);

}  // namespace tesmora::exporter

#pragma once

// Replaces a file's whole content so that a reader sees either the old bytes
// or the new ones, never a part: the bytes go to a temporary file beside it,
// are flushed to disk and renamed over it.

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace tesmora::commands {

// The error is the system's text; the old file is then unchanged and no
// temporary file is left behind.
Status replace_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tesmora::commands

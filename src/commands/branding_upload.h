#pragma once

// What the logo and template uploads share: the source checks and the
// extension of the source file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace tesmora::commands {

// Logo and template images larger than this are refused, as PDF templates are.
inline constexpr std::uintmax_t kMaxUploadImageBytes = 64u * 1024 * 1024;
inline constexpr std::string_view kUploadImageTooLarge = "The image file is larger than 64 MiB.";

// "Path cannot be empty." for a blank path; "Source file does not exist"
// when nothing is at it (a folder passes).
Status check_upload_source(std::string_view source_path);

// The text after the last dot of the last path piece; none without a dot,
// when the only dot comes first, or when the text is not valid UTF-8.
std::optional<std::string> source_extension(std::string_view source_path);

// Full Unicode lower-casing of an extension.
std::string lower_case(std::string_view text);

}  // namespace tesmora::commands

#pragma once

// The largest picture this program decodes, and a look at a file that
// tells, from its size and its first bytes, whether it can be one: a
// picture from someone else (a team folder, an archive) that is larger is
// never read whole, but counts as missing.

#include <cstdint>
#include <filesystem>

namespace tesmora {

inline constexpr uint64_t kMaxPicturePixels = 100'000'000;
// Room for a whole picture of that size (four bytes a pixel, stored
// without compression) and for its container.
inline constexpr uint64_t kMaxPictureFileBytes = kMaxPicturePixels * 4 + (64ull << 20);

// A regular file no larger than kMaxPictureFileBytes whose PNG or JPEG
// header, where it has one, names at most kMaxPicturePixels. Reads at most
// the file's first 64 KiB.
bool picture_file_within_caps(const std::filesystem::path& file);

}  // namespace tesmora

#pragma once

// Image decoding into RGBA. Anything that cannot be read, is damaged, or is
// larger than kMaxImagePixels decodes to none: a huge or hostile file in a
// storage or team folder must not exhaust memory during an export.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "images/picture_buffers.h"
#include "util/picture_caps.h"
#include "util/result.h"
#include "util/rgba_image.h"

namespace tesmora::images {

inline constexpr uint64_t kMaxImagePixels = kMaxPicturePixels;

std::optional<RgbaImage> decode_png(std::string_view bytes);

// A stored PNG with the reason when it cannot be read ("cannot open <file>",
// "cannot decode <file>").
Result<RgbaImage> read_png_file(const std::filesystem::path& file);
std::optional<RgbaImage> decode_jpeg(std::string_view bytes);
// The format found from the content (PNG or JPEG signature).
std::optional<RgbaImage> decode_image(std::string_view bytes);
// The format chosen by the file extension (png, jpg, jpeg in any case),
// other extensions by content.
std::optional<RgbaImage> decode_image_file(const std::filesystem::path& path);
// The same for bytes already read from `path`.
std::optional<RgbaImage> decode_image_file_bytes(const std::filesystem::path& path, std::string_view bytes);
// The same into `image`, a PNG's stream joined and inflated in `work` (only
// work.stream and work.inflated are used), all kept by the caller; false
// where the above gives none.
bool decode_image_file_bytes_into(const std::filesystem::path& path, std::string_view bytes, PictureBuffers& work,
                                  RgbaImage& image);

}  // namespace tesmora::images

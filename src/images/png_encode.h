#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "images/picture_buffers.h"
#include "util/result.h"
#include "util/rgba_image.h"

namespace tesmora::images {

// An 8-bit PNG, RGB when every pixel is opaque and RGBA otherwise, with fast
// deflate (libdeflate) and the Paeth filter; none when the encoder fails. The bytes are
// held in a std::string so they go straight into Base64 or a file.
std::optional<std::string> encode_png(const RgbaImage& image);
// The same into buffers.encoded, coding in the buffers' memory; false where
// the above gives none.
bool encode_png_into(const RgbaImage& image, PictureBuffers& buffers);

enum class PngSpeed {
  // Screenshots on the capture path: a low zlib level and a single filter,
  // several times faster than the defaults and still a valid PNG of the same
  // pixels.
  Fast,
  // The encoder's defaults, for files where size matters more than time.
  Default,
};

// A screenshot as it is stored: always RGBA, so every stored step reads the
// same way.
Result<std::vector<uint8_t>> encode_capture_png(const RgbaImage& image, PngSpeed speed = PngSpeed::Fast);

// Encodes and writes the file in one go; the error text is the encoder's or
// the file system's.
Status write_png_file(const std::filesystem::path& file, const RgbaImage& image, PngSpeed speed = PngSpeed::Fast);

}  // namespace tesmora::images

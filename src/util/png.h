#pragma once

// PNG encoding and decoding of 8-bit RGBA images (libspng).

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "util/result.h"
#include "util/rgba_image.h"

namespace tesmora {

enum class PngSpeed {
  // Screenshots on the capture path: a low zlib level and a single filter,
  // several times faster than the defaults and still a valid PNG of the same
  // pixels.
  Fast,
  // The encoder's defaults, for files where size matters more than time.
  Default,
};

Result<std::vector<uint8_t>> encode_png(const RgbaImage& image, PngSpeed speed = PngSpeed::Fast);
// Encodes and writes the file in one go; the error text is the encoder's or
// the file system's.
Status write_png_file(const std::filesystem::path& file, const RgbaImage& image,
                      PngSpeed speed = PngSpeed::Fast);

// Any PNG, converted to 8-bit RGBA.
Result<RgbaImage> decode_png(std::span<const uint8_t> data);
Result<RgbaImage> read_png_file(const std::filesystem::path& file);

}  // namespace tesmora

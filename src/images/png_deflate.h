#pragma once

// PNG coding over libdeflate for the images this program writes and reads
// most: 8-bit truecolour, not interlaced. libdeflate inflates and deflates
// whole buffers two to three times as fast as zlib; libspng stays the reader
// of every other kind of PNG.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "images/picture_buffers.h"
#include "util/rgba_image.h"

namespace tesmora::images {

enum class PngRowFilter : uint8_t { Sub = 1, Paeth = 4 };

// The image as a PNG with one filter for every row and the given libdeflate
// level; RGB without the alpha channel when `drop_alpha` (the caller knows
// every pixel is opaque). None when the image's size does not match its
// pixels.
std::optional<std::string> encode_png_deflate(const RgbaImage& image, bool drop_alpha, PngRowFilter filter, int level);
// The same into buffers.encoded, with the buffers' memory for the work;
// false where the above gives none.
bool encode_png_deflate_into(const RgbaImage& image, bool drop_alpha, PngRowFilter filter, int level,
                             PictureBuffers& buffers);

// A PNG of 8-bit RGB or RGBA, not interlaced, without a transparent colour,
// whose chunks all check out, decoded into RGBA. None for anything else or
// anything in doubt: the caller then hands the file to the general decoder,
// which decides. Images above `max_pixels` are none too.
std::optional<RgbaImage> decode_png_deflate(std::string_view bytes, uint64_t max_pixels);
// The same into `image`, working in work.stream and work.inflated (kept by
// the caller); false where the above gives none (`image` then holds nothing
// of use).
bool decode_png_deflate_into(std::string_view bytes, uint64_t max_pixels, PictureBuffers& work, RgbaImage& image);

}  // namespace tesmora::images

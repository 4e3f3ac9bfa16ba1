#pragma once

#include <optional>
#include <string>

#include "util/rgba_image.h"

namespace tesmora::images {

// A baseline JPEG of an opaque image (alpha is ignored) at `quality`
// (1..100), colour kept at full resolution (4:4:4); none when the encoder
// fails.
std::optional<std::string> encode_jpeg(const RgbaImage& image, int quality);

}  // namespace tesmora::images

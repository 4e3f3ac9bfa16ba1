#pragma once

#include <optional>
#include <string>

#include "images/rgba_image.h"

namespace tesmora::images {

// An 8-bit PNG, RGB when every pixel is opaque and RGBA otherwise, with fast
// deflate and the Paeth filter; none when the encoder fails. The bytes are
// held in a std::string so they go straight into Base64 or a file.
std::optional<std::string> encode_png(const RgbaImage& image);

}  // namespace tesmora::images

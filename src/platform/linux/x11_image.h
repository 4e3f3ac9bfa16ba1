#pragma once

#include "platform/linux/x11_headers.h"

#include "util/rgba_image.h"

namespace tesmora::platform::linux_backend {

// Copies a ZPixmap image into `out` with its top-left corner at (x, y),
// clipped to `out`; colours through the image's masks, alpha 255.
void copy_ximage(const XImage& image, RgbaImage& out, int x, int y);

}  // namespace tesmora::platform::linux_backend

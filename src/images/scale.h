#pragma once

#include <cstdint>

#include "util/rgba_image.h"

namespace tesmora::images {

// Resamples the rectangle (x, y, w, h) of `src` to out_w x out_h with the
// Catmull-Rom filter, without copying the crop first. The rectangle must lie
// inside `src`; sizes must be positive.
RgbaImage resize_crop_catmull_rom(const RgbaImage& src, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t out_w,
                                  uint32_t out_h);

}  // namespace tesmora::images

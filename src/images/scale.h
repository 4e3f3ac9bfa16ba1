#pragma once

#include <cstdint>

#include "util/rgba_image.h"

namespace tesmora::images {

// Resamples the rectangle (x, y, w, h) of `src` to out_w x out_h with the
// Catmull-Rom filter, without copying the crop first. The rectangle must lie
// inside `src`; sizes must be positive.
RgbaImage resize_crop_catmull_rom(const RgbaImage& src, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t out_w,
                                  uint32_t out_h);

// The same for a rectangle whose pixels are all opaque, written straight
// into `dst` with its top-left corner at (left, top), clipped at the edges of
// `dst`. Every channel is filtered alike, in fixed point. The rows between
// the two passes go into `*rows` when given (a worker's kept buffer), else
// into a buffer of the call's own.
void resize_opaque_crop_into(const RgbaImage& src, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t out_w,
                             uint32_t out_h, RgbaImage& dst, uint32_t left, uint32_t top, PixelBytes* rows = nullptr);

}  // namespace tesmora::images

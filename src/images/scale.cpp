#include "images/scale.h"

// The one place the resizer's implementation is compiled. It is third-party
// code and not written to our warning level.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STBIR_DEFAULT_FILTER_UPSAMPLE STBIR_FILTER_CATMULLROM
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

namespace tesmora::images {

RgbaImage resize_crop_catmull_rom(const RgbaImage& src, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t out_w,
                                  uint32_t out_h) {
  RgbaImage out = RgbaImage::unset(out_w, out_h);
  const unsigned char* first = src.pixels.data() + src.offset(x, y);
  // Weighing colours by their alpha (and dividing it out again) changes
  // nothing where every pixel is opaque, as screenshots are, and is most of
  // the resizer's per-pixel work: the alpha channel then counts as a colour.
  const int alpha_channel = src.opaque(x, y, w, h) ? STBIR_ALPHA_CHANNEL_NONE : 3;
  stbir_resize_uint8_generic(first, static_cast<int>(w), static_cast<int>(h), static_cast<int>(src.width * 4),
                             out.pixels.data(), static_cast<int>(out_w), static_cast<int>(out_h),
                             static_cast<int>(out_w * 4), 4, alpha_channel, 0, STBIR_EDGE_CLAMP,
                             STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
  return out;
}

}  // namespace tesmora::images

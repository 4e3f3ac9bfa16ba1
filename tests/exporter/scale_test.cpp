// The fixed-point resizer for opaque crops against stb's floating-point one,
// the same Catmull-Rom filter with edges clamped.

#include "images/scale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

namespace tesmora::images {
namespace {

// Text-like edges, smooth ramps and noise, all opaque.
RgbaImage screen_like(uint32_t w, uint32_t h) {
  std::mt19937 random(7);
  RgbaImage img(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t v = static_cast<uint8_t>(x * 255 / w);
      if (y % 12 < 3 && x % 9 < 5) v = 20;
      if (x > w / 2 && y > h / 2) v = static_cast<uint8_t>(random());
      img.set(x, y, {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(y), 255});
    }
  return img;
}

RgbaImage stb_resize(const RgbaImage& src, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t ow, uint32_t oh) {
  RgbaImage out(ow, oh);
  stbir_resize_uint8_generic(src.pixel(x, y), static_cast<int>(w), static_cast<int>(h), static_cast<int>(src.width * 4),
                             out.pixels.data(), static_cast<int>(ow), static_cast<int>(oh), static_cast<int>(ow * 4), 4,
                             STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
                             STBIR_COLORSPACE_LINEAR, nullptr);
  return out;
}

TEST(Scale, OpaqueCropsScaleAsTheFloatingPointResizerDoes) {
  const RgbaImage src = screen_like(400, 300);
  struct Case {
    uint32_t x, y, w, h, out_w, out_h;
  };
  // Up by 1.5 (a 720-row screenshot), down by 2 and by 4/3 (2160 and 1440
  // rows), odd sizes, a crop at the image's corner, a few-pixel crop.
  for (const Case& c :
       {Case{100, 60, 200, 110, 300, 165}, Case{0, 0, 400, 300, 200, 150}, Case{13, 7, 301, 211, 226, 158},
        Case{350, 250, 50, 50, 77, 31}, Case{5, 5, 3, 2, 40, 30}, Case{0, 0, 400, 1, 1014, 1}}) {
    const RgbaImage ours = resize_crop_catmull_rom(src, c.x, c.y, c.w, c.h, c.out_w, c.out_h);
    const RgbaImage theirs = stb_resize(src, c.x, c.y, c.w, c.h, c.out_w, c.out_h);
    ASSERT_EQ(ours.width, c.out_w);
    ASSERT_EQ(ours.height, c.out_h);
    int worst = 0;
    double total = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
      const int d = std::abs(int{ours.pixels[i]} - int{theirs.pixels[i]});
      worst = std::max(worst, d);
      total += d;
    }
    EXPECT_LE(worst, 3) << c.w << "x" << c.h << " to " << c.out_w << "x" << c.out_h;
    EXPECT_LT(total / static_cast<double>(ours.pixels.size()), 0.3) << c.w << "x" << c.h;
    // Alpha stays opaque.
    for (size_t i = 3; i < ours.pixels.size(); i += 4) ASSERT_EQ(ours.pixels[i], 255);
  }
}

// Written into a larger image: only the rectangle it covers changes, cut at
// the edges.
TEST(Scale, IntoAnotherImageIsClippedAtItsEdges) {
  const RgbaImage src = screen_like(100, 80);
  RgbaImage dst(120, 90, 7);
  resize_opaque_crop_into(src, 10, 10, 60, 40, 90, 60, dst, 50, 40);
  const RgbaImage whole = resize_crop_catmull_rom(src, 10, 10, 60, 40, 90, 60);
  for (uint32_t y = 0; y < dst.height; ++y)
    for (uint32_t x = 0; x < dst.width; ++x) {
      if (x >= 50 && y >= 40)
        ASSERT_EQ(dst.at(x, y), whole.at(x - 50, y - 40)) << x << "," << y;
      else
        ASSERT_EQ(dst.at(x, y), (Rgba{7, 7, 7, 7})) << x << "," << y;
    }
}

}  // namespace
}  // namespace tesmora::images

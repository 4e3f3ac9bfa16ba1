#pragma once

// An 8-bit RGBA image in rows from the top, four bytes per pixel, no padding:
// what the screen capture hands over and what the exports draw on.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesmora {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes

  RgbaImage() = default;
  // A new image with every byte set to `fill`.
  RgbaImage(uint32_t w, uint32_t h, uint8_t fill = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, fill) {}

  std::size_t offset(uint32_t x, uint32_t y) const { return (static_cast<std::size_t>(y) * width + x) * 4; }
  // The four bytes of the pixel at (x, y).
  uint8_t* pixel(uint32_t x, uint32_t y) { return pixels.data() + offset(x, y); }
  const uint8_t* pixel(uint32_t x, uint32_t y) const { return pixels.data() + offset(x, y); }
  Rgba at(uint32_t x, uint32_t y) const {
    const uint8_t* p = pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  void set(uint32_t x, uint32_t y, Rgba c) {
    uint8_t* p = pixel(x, y);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }
};

}  // namespace tesmora

#pragma once

// An 8-bit RGBA image, rows top to bottom, no padding between rows.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesmora {

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes

  RgbaImage() = default;
  RgbaImage(uint32_t w, uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h * 4) {}

  uint8_t* at(uint32_t x, uint32_t y) { return pixels.data() + (std::size_t{y} * width + x) * 4; }
  const uint8_t* at(uint32_t x, uint32_t y) const {
    return pixels.data() + (std::size_t{y} * width + x) * 4;
  }
};

}  // namespace tesmora

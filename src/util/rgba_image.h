#pragma once

// An 8-bit RGBA image in rows from the top, four bytes per pixel, no padding:
// what the screen capture hands over and what the exports draw on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tesmora {

// An allocator whose new elements are left as they are unless a value is
// given: pixel buffers are written whole right after they are made, and
// zero-filling megabytes first is time spent for nothing.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Bytes of pixels; resize() leaves the new bytes unset.
using PixelBytes = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  PixelBytes pixels;  // width * height * 4 bytes

  RgbaImage() = default;
  // A new image with every byte set to `fill`.
  RgbaImage(uint32_t w, uint32_t h, uint8_t fill = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, fill) {}
  // A new image whose bytes are not set: for a writer that sets every one.
  static RgbaImage unset(uint32_t w, uint32_t h) {
    RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    return image;
  }

  // Makes this a w x h image whose bytes are not set, keeping the buffer
  // when it is large enough already.
  void reshape(uint32_t w, uint32_t h) {
    width = w;
    height = h;
    pixels.resize(static_cast<std::size_t>(w) * h * 4);
  }

  std::size_t offset(uint32_t x, uint32_t y) const { return (static_cast<std::size_t>(y) * width + x) * 4; }
  // The four bytes of the pixel at (x, y).
  uint8_t* pixel(uint32_t x, uint32_t y) { return pixels.data() + offset(x, y); }
  const uint8_t* pixel(uint32_t x, uint32_t y) const { return pixels.data() + offset(x, y); }
  Rgba at(uint32_t x, uint32_t y) const {
    const uint8_t* p = pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  // Is every pixel of the rectangle (x, y, w, h), inside the image, of alpha 255?
  bool opaque(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
    uint8_t all = 255;
    for (uint32_t row = y; row < y + h; ++row) {
      const uint8_t* p = pixel(x, row);
      for (uint32_t i = 0; i < w; ++i) all &= p[i * 4 + 3];
    }
    return all == 255;
  }
  bool opaque() const { return opaque(0, 0, width, height); }
  void set(uint32_t x, uint32_t y, Rgba c) {
    uint8_t* p = pixel(x, y);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }
};

}  // namespace tesmora

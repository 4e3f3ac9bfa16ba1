#include "platform/linux/x11_image.h"
#include "platform/linux/x11_headers.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace tesmora::platform::linux_backend {
namespace {

// How one colour channel sits in a pixel value.
struct Channel {
  unsigned long mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(unsigned long m) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
  uint8_t of(unsigned long pixel) const {
    if (!mask) return 0;
    unsigned long v = (pixel & mask) >> shift;
    return bits >= 8 ? static_cast<uint8_t>(v >> (bits - 8)) : static_cast<uint8_t>(v * 255 / ((1ul << bits) - 1));
  }
};

}  // namespace

void copy_ximage(const XImage& image, RgbaImage& out, int x, int y) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min<int>(static_cast<int>(out.width), x + image.width);
  const int y1 = std::min<int>(static_cast<int>(out.height), y + image.height);
  if (x0 >= x1 || y0 >= y1) return;
  // Bytes B, G, R, X: the usual 24-bit TrueColor layout, copied directly.
  const bool common = image.bits_per_pixel == 32 && image.red_mask == 0xff0000 && image.green_mask == 0xff00 &&
                      image.blue_mask == 0xff && image.byte_order == LSBFirst;
  const Channel r(image.red_mask), g(image.green_mask), b(image.blue_mask);
  for (int oy = y0; oy < y1; ++oy) {
    uint8_t* dst = out.pixel(static_cast<uint32_t>(x0), static_cast<uint32_t>(oy));
    const int sy = oy - y;
    if (common) {
      const auto* src = reinterpret_cast<const uint8_t*>(image.data) +
                        static_cast<std::ptrdiff_t>(sy) * image.bytes_per_line +
                        static_cast<std::ptrdiff_t>(x0 - x) * 4;
      for (int ox = x0; ox < x1; ++ox, src += 4, dst += 4) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = 255;
      }
      continue;
    }
    for (int ox = x0; ox < x1; ++ox, dst += 4) {
      unsigned long pixel = XGetPixel(const_cast<XImage*>(&image), ox - x, sy);
      dst[0] = r.of(pixel);
      dst[1] = g.of(pixel);
      dst[2] = b.of(pixel);
      dst[3] = 255;
    }
  }
}

}  // namespace tesmora::platform::linux_backend

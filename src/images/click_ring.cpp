/*
 * Tests each pixel of a box reaching 25 pixels around the centre against its distance, and
 * overwrites those on the ring.
 */
#include "images/click_ring.h"

#include <algorithm>
#include <cmath>

namespace tesmora::images {

void draw_click_ring(RgbaImage& image, uint32_t cx, uint32_t cy, std::optional<Rgba> color) {
  if (image.width == 0 || image.height == 0) return;
  const Rgba paint = color.value_or(kDefaultMarkerColor);
  const uint64_t x0 = cx > 25 ? cx - 25 : 0;
  const uint64_t y0 = cy > 25 ? cy - 25 : 0;
  // A centre far past the edge leaves the range empty: at width 100, cx 130 gives x0 105 and x1
  // 99, so nothing is drawn.
  const uint64_t x1 = std::min<uint64_t>(uint64_t{cx} + 25, image.width - 1);
  const uint64_t y1 = std::min<uint64_t>(uint64_t{cy} + 25, image.height - 1);
  for (uint64_t y = y0; y <= y1; ++y) {
    const float dy = static_cast<float>(y) - static_cast<float>(cy);
    for (uint64_t x = x0; x <= x1; ++x) {
      const float dx = static_cast<float>(x) - static_cast<float>(cx);
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d >= 20.5f && d <= 23.5f) image.set(static_cast<uint32_t>(x), static_cast<uint32_t>(y), paint);
    }
  }
}

}  // namespace tesmora::images

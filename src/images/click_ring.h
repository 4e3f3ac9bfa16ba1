#pragma once

// The click marker. Screenshots are stored without it; every export draws it
// again on its own copy of the frame.

#include <cstdint>
#include <optional>

#include "util/rgba_image.h"

namespace tesmora::images {

inline constexpr Rgba kDefaultMarkerColor{255, 165, 0, 255};  // #FFA500

// Paints a ring of radius 22 and width 3 around (cx, cy): every pixel whose
// distance from the centre lies in [20.5, 23.5] is replaced (not blended) by
// `color`, orange when none. Only the box around the centre is visited and the
// ring is clipped at the image edges.
void draw_click_ring(RgbaImage& image, uint32_t cx, uint32_t cy, std::optional<Rgba> color);

}  // namespace tesmora::images

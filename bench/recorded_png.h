#pragma once

// A screenshot written as the recorder writes it (its fast PNG form), which
// is what every export reads back.

#include <string>

#include "images/rgba_image.h"
#include "util/png.h"

inline std::string recorded_png(const tesmora::images::RgbaImage& image) {
  tesmora::RgbaImage shot(image.width, image.height);
  shot.pixels = image.pixels;
  auto png = tesmora::encode_png(shot);
  return png ? std::string(png->begin(), png->end()) : std::string();
}

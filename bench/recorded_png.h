#pragma once

// A screenshot written as the recorder writes it (its fast PNG form), which
// is what every export reads back.

#include <string>

#include "images/decode.h"
#include "images/png_encode.h"
#include "util/rgba_image.h"

inline std::string recorded_png(const tesmora::RgbaImage& image) {
  tesmora::RgbaImage shot(image.width, image.height);
  shot.pixels = image.pixels;
  auto png = tesmora::images::encode_capture_png(shot);
  return png ? std::string(png->begin(), png->end()) : std::string();
}

#pragma once

#include <cstdint>

namespace tesmora::recorder {

// A point on the virtual screen, in pixels.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

}  // namespace tesmora::recorder

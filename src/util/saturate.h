#pragma once

// Conversions of doubles to integers that are defined for every input: the
// value is truncated toward zero and clamped to the target's range, and
// not-a-number gives 0. A plain static_cast is undefined behaviour outside
// the range, and zoom factors and percentages come from user data.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace tesmora {

template <typename Int>
requires std::is_integral_v<Int>
constexpr Int saturate_cast(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  // max() + 1 is a power of two and so exact as a double; anything at or
  // above it saturates.
  constexpr double hi_excl = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi_excl) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

// Truncating, saturating forms of the two conversions the image code uses.
constexpr int32_t sat_i32(double v) { return saturate_cast<int32_t>(v); }
constexpr uint32_t sat_u32(double v) { return saturate_cast<uint32_t>(v); }

// An int64 brought into the int32 range.
constexpr int32_t clamp_i32(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

}  // namespace tesmora

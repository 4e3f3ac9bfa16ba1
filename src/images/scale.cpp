#include "images/scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The one place the resizer's implementation is compiled. It is third-party
// code and not written to our warning level.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STBIR_DEFAULT_FILTER_UPSAMPLE STBIR_FILTER_CATMULLROM
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

namespace tesmora::images {
namespace {

// The general resizer (stb's, in floating point): it weighs colours by their
// alpha unless the caller knows every pixel is opaque, and takes crops of any
// size.
RgbaImage resize_crop_catmull_rom_general(const RgbaImage& src, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                          uint32_t out_w, uint32_t out_h, bool opaque) {
  RgbaImage out = RgbaImage::unset(out_w, out_h);
  const unsigned char* first = src.pixels.data() + src.offset(x, y);
  const int alpha_channel = opaque ? STBIR_ALPHA_CHANNEL_NONE : 3;
  stbir_resize_uint8_generic(first, static_cast<int>(w), static_cast<int>(h), static_cast<int>(src.width * 4),
                             out.pixels.data(), static_cast<int>(out_w), static_cast<int>(out_h),
                             static_cast<int>(out_w * 4), 4, alpha_channel, 0, STBIR_EDGE_CLAMP,
                             STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
  return out;
}

// `image` onto `dst` at (left, top), clipped at the edges of `dst`.
void copy_into(const RgbaImage& image, RgbaImage& dst, uint32_t left, uint32_t top) {
  const uint32_t w = std::min(image.width, dst.width - left), h = std::min(image.height, dst.height - top);
  for (uint32_t r = 0; r < h; ++r) std::memcpy(dst.pixel(left, top + r), image.pixel(0, r), static_cast<size_t>(w) * 4);
}

// Catmull-Rom: the cubic of B = 0, C = 1/2, support 2.
double catmull_rom(double x) {
  x = std::fabs(x);
  if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
  if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
  return 0;
}

constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;

// For every output position on one axis, the first of `taps` consecutive
// source positions and their weights in fixed point, summing to kWeightOne.
// Taps beyond the source's edge count for the edge pixel (edge clamp), and
// the window is moved inside the source with zero weights where it must.
// `taps` is even, so the filters can take the positions in pairs.
struct Axis {
  uint32_t taps = 0;
  std::vector<uint32_t> first;  // out
  std::vector<int16_t> weight;  // out * taps
};

Axis axis_weights(uint32_t in, uint32_t out) {
  const double scale = static_cast<double>(out) / in;
  // Shrinking widens the filter so every source pixel counts.
  const double stretch = std::max(1.0, 1.0 / scale);
  const double support = 2 * stretch;
  Axis a;
  // At most this many source positions lie strictly within the support.
  const auto within = static_cast<uint32_t>(std::ceil(2 * support - 1e-9));
  a.taps = (within + 1) / 2 * 2;
  a.first.resize(out);
  a.weight.assign(static_cast<size_t>(out) * a.taps, 0);
  std::vector<double> w;
  for (uint32_t o = 0; o < out; ++o) {
    const double centre = (o + 0.5) / scale - 0.5;
    const auto lo = static_cast<int64_t>(std::floor(centre - support)) + 1;
    const auto hi = static_cast<int64_t>(std::ceil(centre + support)) - 1;
    const int64_t start = std::max<int64_t>(std::min<int64_t>(lo, int64_t{in} - a.taps), 0);
    a.first[o] = static_cast<uint32_t>(start);
    w.assign(a.taps, 0.0);
    double sum = 0;
    for (int64_t i = lo; i <= hi; ++i) {
      const double k = catmull_rom((static_cast<double>(i) - centre) / stretch);
      const int64_t at = std::clamp<int64_t>(i, 0, int64_t{in} - 1) - start;
      if (at >= 0 && at < static_cast<int64_t>(a.taps)) w[static_cast<size_t>(at)] += k, sum += k;
    }
    int16_t* q = &a.weight[static_cast<size_t>(o) * a.taps];
    int32_t total = 0;
    uint32_t largest = 0;
    for (uint32_t t = 0; t < a.taps; ++t) {
      q[t] = sum != 0 ? static_cast<int16_t>(std::lround(w[t] / sum * kWeightOne)) : 0;
      total += q[t];
      if (std::abs(q[t]) > std::abs(q[largest])) largest = t;
    }
    // Rounding must not brighten or darken a flat area.
    q[largest] = static_cast<int16_t>(q[largest] + kWeightOne - total);
  }
  return a;
}

// The rows between the passes keep this many bits below the 8-bit value, and
// values beyond 0 to 255 (the filter's overshoot at sharp edges), as 16-bit
// numbers: rounding or cutting them there would show after the second pass.
constexpr int kRowBits = 6;
constexpr int kAcrossShift = kWeightBits - kRowBits;
constexpr int kDownShift = kWeightBits + kRowBits;

inline int16_t row_value(int32_t acc) {
  return static_cast<int16_t>(std::clamp((acc + (1 << (kAcrossShift - 1))) >> kAcrossShift, -32768, 32767));
}
inline uint8_t output_byte(int32_t acc) {
  return static_cast<uint8_t>(std::clamp((acc + (1 << (kDownShift - 1))) >> kDownShift, 0, 255));
}

#if defined(__SSE2__)
// The pair of weights (w0, w1) in every 32-bit lane, for _mm_madd_epi16.
inline __m128i weight_pair(const int16_t* w) {
  return _mm_set1_epi32(
      static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(w[1])) << 16) | static_cast<uint16_t>(w[0])));
}
#endif

// One row across: each output pixel from `taps` neighbouring pixels of `in`,
// which must hold the whole window of every output (`first` + taps).
void filter_row(const uint8_t* in, int16_t* out, uint32_t out_w, const Axis& across) {
  const uint32_t taps = across.taps;
#if defined(__SSE2__)
  // Two pixels at a time: their channels interleaved against the pair of
  // weights, so one multiply-add gives four channel sums.
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kAcrossShift - 1));
  for (uint32_t i = 0; i < out_w; ++i) {
    const uint8_t* p = in + static_cast<size_t>(across.first[i]) * 4;
    const int16_t* wt = &across.weight[static_cast<size_t>(i) * taps];
    __m128i acc = round;
    for (uint32_t t = 0; t < taps; t += 2, p += 8) {
      const __m128i px = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
      const __m128i pair = _mm_unpacklo_epi16(px, _mm_srli_si128(px, 8));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(pair, weight_pair(wt + t)));
    }
    acc = _mm_srai_epi32(acc, kAcrossShift);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<size_t>(i) * 4), _mm_packs_epi32(acc, acc));
  }
#else
  for (uint32_t i = 0; i < out_w; ++i) {
    const uint8_t* p = in + static_cast<size_t>(across.first[i]) * 4;
    const int16_t* wt = &across.weight[static_cast<size_t>(i) * taps];
    int32_t acc[4] = {0, 0, 0, 0};
    for (uint32_t t = 0; t < taps; ++t)
      for (int c = 0; c < 4; ++c) acc[c] += wt[t] * p[t * 4 + c];
    for (int c = 0; c < 4; ++c) out[static_cast<size_t>(i) * 4 + c] = row_value(acc[c]);
  }
#endif
}

// One output row down: each byte from the same value of `taps` consecutive
// rows, `row_values` apart.
void filter_column(const int16_t* rows, size_t row_values, const int16_t* wt, uint32_t taps, uint8_t* out,
                   size_t bytes) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kDownShift - 1));
  for (; i + 8 <= bytes; i += 8) {
    __m128i lo = round, hi = round;
    for (uint32_t t = 0; t < taps; t += 2) {
      const int16_t* a = rows + t * row_values + i;
      const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
      const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + row_values));
      const __m128i w = weight_pair(wt + t);
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(ra, rb), w));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(ra, rb), w));
    }
    lo = _mm_srai_epi32(lo, kDownShift);
    hi = _mm_srai_epi32(hi, kDownShift);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(_mm_packs_epi32(lo, hi), zero));
  }
#endif
  for (; i < bytes; ++i) {
    int32_t acc = 0;
    for (uint32_t t = 0; t < taps; ++t) acc += wt[t] * rows[t * row_values + i];
    out[i] = output_byte(acc);
  }
}

}  // namespace

void resize_opaque_crop_into(const RgbaImage& src, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t out_w,
                             uint32_t out_h, RgbaImage& dst, uint32_t left, uint32_t top, PixelBytes* rows_buffer) {
  if (left >= dst.width || top >= dst.height) return;
  const Axis across = axis_weights(w, out_w);
  const Axis down = axis_weights(h, out_h);
  if (across.taps > w || down.taps > h) {
    // A crop narrower than the filter's window: the general resizer.
    RgbaImage scaled = resize_crop_catmull_rom_general(src, x, y, w, h, out_w, out_h, true);
    copy_into(scaled, dst, left, top);
    return;
  }
  // Rows first, into rows as wide as the output, then columns.
  const size_t row_values = static_cast<size_t>(out_w) * 4;
  PixelBytes own;
  PixelBytes& kept = rows_buffer ? *rows_buffer : own;
  kept.resize(row_values * h * sizeof(int16_t));
  auto* rows = reinterpret_cast<int16_t*>(kept.data());
  for (uint32_t r = 0; r < h; ++r) filter_row(src.pixel(x, y + r), rows + r * row_values, out_w, across);
  const uint32_t shown_w = std::min(out_w, dst.width - left), shown_h = std::min(out_h, dst.height - top);
  for (uint32_t r = 0; r < shown_h; ++r) {
    filter_column(rows + down.first[r] * row_values, row_values, &down.weight[static_cast<size_t>(r) * down.taps],
                  down.taps, dst.pixel(left, top + r), static_cast<size_t>(shown_w) * 4);
  }
}

RgbaImage resize_crop_catmull_rom(const RgbaImage& src, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t out_w,
                                  uint32_t out_h) {
  if (src.opaque(x, y, w, h)) {
    RgbaImage out = RgbaImage::unset(out_w, out_h);
    resize_opaque_crop_into(src, x, y, w, h, out_w, out_h, out, 0, 0);
    return out;
  }
  return resize_crop_catmull_rom_general(src, x, y, w, h, out_w, out_h, false);
}

}  // namespace tesmora::images

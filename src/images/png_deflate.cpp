#include "images/png_deflate.h"

#include <libdeflate.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tesmora::images {
namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One per thread (and level): making one costs more than coding a small image.
libdeflate_compressor* compressor(int level) {
  thread_local std::array<std::unique_ptr<libdeflate_compressor, CompressorDeleter>, 13> kept;
  auto& c = kept[static_cast<size_t>(level)];
  if (!c) c.reset(libdeflate_alloc_compressor(level));
  return c.get();
}
libdeflate_decompressor* decompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> kept(libdeflate_alloc_decompressor());
  return kept.get();
}

uint32_t get_u32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}
void put_u32(char* p, uint32_t v) {
  p[0] = static_cast<char>(v >> 24), p[1] = static_cast<char>(v >> 16), p[2] = static_cast<char>(v >> 8),
  p[3] = static_cast<char>(v);
}

// Appends the chunk: length, type, data and the CRC of type and data.
void append_chunk(std::string& out, std::string_view type, std::string_view data) {
  char word[4];
  put_u32(word, static_cast<uint32_t>(data.size()));
  out.append(word, 4);
  const size_t crc_from = out.size();
  out.append(type);
  out.append(data);
  put_u32(word, libdeflate_crc32(0, out.data() + crc_from, out.size() - crc_from));
  out.append(word, 4);
}

inline uint8_t paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One row filtered: `cur` and `prev` (zeros above the first row) hold n
// bytes of bpp-byte pixels. Filtering, unlike its undoing, reads only raw
// rows, so eight bytes can be filtered at once.
void filter_row(const uint8_t* cur, const uint8_t* prev, uint8_t* out, size_t n, unsigned bpp, PngRowFilter filter) {
  const bool paeth_filter = filter == PngRowFilter::Paeth;
  for (size_t i = 0; i < bpp && i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - (paeth_filter ? prev[i] : 0));
  size_t i = bpp;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  auto load = [&](const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  };
  auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
  for (; i + 8 <= n; i += 8) {
    const __m128i x = load(cur + i), a = load(cur + i - bpp);
    __m128i predicted = a;
    if (paeth_filter) {
      const __m128i b = load(prev + i), c = load(prev + i - bpp);
      const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
      const __m128i pa = abs16(bc), pb = abs16(ac), pc = abs16(_mm_add_epi16(bc, ac));
      // a where pa is the least, else b where pb <= pc, else c.
      const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
      const __m128i use_c = _mm_cmpgt_epi16(pb, pc);
      const __m128i b_or_c = _mm_or_si128(_mm_and_si128(use_c, c), _mm_andnot_si128(use_c, b));
      predicted = _mm_or_si128(_mm_and_si128(not_a, b_or_c), _mm_andnot_si128(not_a, a));
    }
    const __m128i d = _mm_sub_epi16(x, predicted);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_and_si128(d, _mm_set1_epi16(0xff)), zero));
  }
#endif
  for (; i < n; ++i) {
    const uint8_t predicted = paeth_filter ? paeth(cur[i - bpp], prev[i], prev[i - bpp]) : cur[i - bpp];
    out[i] = static_cast<uint8_t>(cur[i] - predicted);
  }
}

// Undoes one row's filter: `in` filtered, `out` (which may be `in`) the
// row's bytes; `prev` is the row above, already undone (zeros above the
// first row).
bool unfilter_row(uint8_t type, const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t n, unsigned bpp) {
  switch (type) {
    case 0:
      if (in != out) std::memcpy(out, in, n);
      return true;
    case 1: {
#if defined(__SSE2__)
      if (bpp == 4) {
        // Pixel by pixel: each adds the one before it, four bytes at once.
        __m128i left = _mm_setzero_si128();
        for (size_t i = 0; i + 4 <= n; i += 4) {
          int32_t v;
          std::memcpy(&v, in + i, 4);
          left = _mm_add_epi8(_mm_cvtsi32_si128(v), left);
          v = _mm_cvtsi128_si32(left);
          std::memcpy(out + i, &v, 4);
        }
        return true;
      }
#endif
      for (size_t i = 0; i < bpp && i < n; ++i) out[i] = in[i];
      for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
      return true;
    }
    case 2:
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + prev[i]);
      return true;
    case 3:
      for (size_t i = 0; i < bpp && i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + (prev[i] >> 1));
      for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + ((out[i - bpp] + prev[i]) >> 1));
      return true;
    case 4:
      for (size_t i = 0; i < bpp && i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + prev[i]);
      for (size_t i = bpp; i < n; ++i)
        out[i] = static_cast<uint8_t>(in[i] + paeth(out[i - bpp], prev[i], prev[i - bpp]));
      return true;
    default: return false;
  }
}

// The colour bytes of `w` RGBA pixels; `out` has room for 2 bytes more,
// which it may overwrite. Two pixels at a time.
void drop_alpha_row(const uint8_t* in, uint8_t* out, size_t w) {
  size_t x = 0;
  for (; x + 2 <= w; x += 2) {
    uint64_t v;
    std::memcpy(&v, in + x * 4, 8);
    v = (v & 0xffffffull) | ((v >> 8) & 0xffffff000000ull);
    std::memcpy(out + x * 3, &v, 8);
  }
  for (; x < w; ++x) std::memcpy(out + x * 3, in + x * 4, 3);
}

}  // namespace

bool encode_png_deflate_into(const RgbaImage& image, bool drop_alpha, PngRowFilter filter, int level,
                             PictureBuffers& buffers) {
  const size_t w = image.width, h = image.height;
  if (w == 0 || h == 0 || image.pixels.size() != w * h * 4 || level < 0 || level > 12) return false;
  const unsigned bpp = drop_alpha ? 3 : 4;
  const size_t row_bytes = w * bpp;
  const size_t filtered_size = h * (row_bytes + 1);
  buffers.filtered.resize(filtered_size);
  uint8_t* filtered = buffers.filtered.data();
  // Rows without alpha are made one at a time; the one above is kept.
  // Each with room for drop_alpha_row's 2 bytes more.
  const size_t slot = row_bytes + 8;
  PixelBytes rgb(drop_alpha ? 2 * slot : 0);
  const std::vector<uint8_t> zeros(row_bytes, 0);
  const uint8_t* prev = zeros.data();
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* cur = image.pixels.data() + y * w * 4;
    if (drop_alpha) {
      uint8_t* row = rgb.data() + (y % 2) * slot;
      drop_alpha_row(cur, row, w);
      cur = row;
    }
    uint8_t* out = filtered + y * (row_bytes + 1);
    out[0] = static_cast<uint8_t>(filter);
    filter_row(cur, prev, out + 1, row_bytes, bpp, filter);
    prev = cur;
  }

  libdeflate_compressor* c = compressor(level);
  if (!c) return false;
  std::string& png = buffers.encoded;
  png.assign(kSignature);
  char ihdr[13] = {};
  put_u32(ihdr, image.width);
  put_u32(ihdr + 4, image.height);
  ihdr[8] = 8;                   // bits per channel
  ihdr[9] = drop_alpha ? 2 : 6;  // truecolour, with alpha or not
  append_chunk(png, "IHDR", {ihdr, sizeof ihdr});
  const size_t bound = libdeflate_zlib_compress_bound(c, filtered_size);
  buffers.packed.resize(bound);
  const size_t n = libdeflate_zlib_compress(c, filtered, filtered_size, buffers.packed.data(), bound);
  if (n == 0 || n > 0x7fffffff) return false;
  png.reserve(png.size() + n + 24);
  append_chunk(png, "IDAT", {reinterpret_cast<const char*>(buffers.packed.data()), n});
  append_chunk(png, "IEND", {});
  return true;
}

std::optional<std::string> encode_png_deflate(const RgbaImage& image, bool drop_alpha, PngRowFilter filter, int level) {
  PictureBuffers buffers;
  if (!encode_png_deflate_into(image, drop_alpha, filter, level, buffers)) return std::nullopt;
  return std::move(buffers.encoded);
}

bool decode_png_deflate_into(std::string_view bytes, uint64_t max_pixels, PictureBuffers& work, RgbaImage& image) {
  if (bytes.substr(0, kSignature.size()) != kSignature) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t pos = kSignature.size();
  uint32_t width = 0, height = 0;
  unsigned bpp = 0;
  // The compressed stream: the one IDAT chunk in place, or several joined.
  std::string_view stream;
  std::string& joined = work.stream;
  bool joining = false;
  enum { kBeforeData, kInData, kAfterData } stage = kBeforeData;
  bool ended = false;
  while (!ended) {
    if (bytes.size() - pos < 12) return false;
    const uint32_t length = get_u32(data + pos);
    if (length > 0x7fffffff || bytes.size() - pos - 12 < length) return false;
    const std::string_view type = bytes.substr(pos + 4, 4);
    const std::string_view body = bytes.substr(pos + 8, length);
    if (libdeflate_crc32(0, data + pos + 4, length + 4) != get_u32(data + pos + 8 + length)) return false;
    const bool first = pos == kSignature.size();
    pos += 12 + size_t{length};
    if (first != (type == "IHDR")) return false;
    if (type == "IHDR") {
      const auto* h = reinterpret_cast<const unsigned char*>(body.data());
      if (length != 13) return false;
      width = get_u32(h), height = get_u32(h + 4);
      // 8 bits, RGB or RGBA, the one compression and filter method, not interlaced.
      if (h[8] != 8 || (h[9] != 2 && h[9] != 6) || h[10] != 0 || h[11] != 0 || h[12] != 0) return false;
      if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff ||
          uint64_t{width} * height > max_pixels)
        return false;
      bpp = h[9] == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      if (stage == kAfterData) return false;
      if (stage == kBeforeData) {
        stream = body;
      } else {
        if (!joining) {
          joined.assign(stream);
          joining = true;
        }
        joined.append(body);
        stream = joined;
      }
      stage = kInData;
    } else if (type == "IEND") {
      ended = true;
    } else {
      if (stage == kInData) stage = kAfterData;
      // A transparent colour, or any other chunk a reader must understand
      // (PLTE is only a suggestion for truecolour images).
      if (type == "tRNS" || ((type[0] & 0x20) == 0 && type != "PLTE")) return false;
    }
  }
  if (stage == kBeforeData) return false;

  const size_t w = width, h = height, row_bytes = w * bpp;
  PixelBytes& raw = work.inflated;
  raw.resize(h * (row_bytes + 1));
  libdeflate_decompressor* d = decompressor();
  if (!d || libdeflate_zlib_decompress(d, stream.data(), stream.size(), raw.data(), raw.size(), nullptr) !=
                LIBDEFLATE_SUCCESS)
    return false;
  image.reshape(width, height);
  const std::vector<uint8_t> zeros(row_bytes, 0);
  const uint8_t* prev = zeros.data();
  for (size_t y = 0; y < h; ++y) {
    uint8_t* line = raw.data() + y * (row_bytes + 1);
    // RGBA rows are undone straight into the image; RGB ones in the inflated
    // buffer, then spread out.
    uint8_t* row = bpp == 4 ? image.pixels.data() + y * row_bytes : line + 1;
    if (!unfilter_row(line[0], line + 1, row, prev, row_bytes, bpp)) return false;
    prev = row;
    if (bpp == 3) {
      uint8_t* out = image.pixels.data() + y * w * 4;
      for (size_t x = 0; x < w; ++x) {
        std::memcpy(out + x * 4, row + x * 3, 3);
        out[x * 4 + 3] = 255;
      }
    }
  }
  return true;
}

std::optional<RgbaImage> decode_png_deflate(std::string_view bytes, uint64_t max_pixels) {
  PictureBuffers work;
  RgbaImage image;
  if (!decode_png_deflate_into(bytes, max_pixels, work, image)) return std::nullopt;
  return image;
}

}  // namespace tesmora::images

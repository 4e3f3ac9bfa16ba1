// The fast PNG reader and writer against libspng, an independent codec: every
// file either reads alike in both or is left to libspng.

#include "images/png_deflate.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "images/decode.h"

namespace tesmora::images {
namespace {

using namespace std::string_literals;

struct SpngFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// Noise over smooth areas, with every alpha value somewhere when `alpha`.
RgbaImage mixed_image(uint32_t w, uint32_t h, bool alpha) {
  std::mt19937 random(w * 31 + h);
  RgbaImage img(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const bool noisy = (x / 16 + y / 16) % 2 == 0;
      const auto v = [&](uint32_t base) { return static_cast<uint8_t>(noisy ? random() : base); };
      img.set(x, y, {v(x), v(y), v(x ^ y), alpha ? static_cast<uint8_t>(random()) : uint8_t{255}});
    }
  return img;
}

// libspng's PNG of `img` (RGBA, or RGB without alpha) with the given filter choice.
std::string spng_png(const RgbaImage& img, bool rgb, int filter_choice) {
  std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, filter_choice);
  spng_ihdr ihdr{};
  ihdr.width = img.width;
  ihdr.height = img.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = rgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx.get(), &ihdr);
  PixelBytes pixels;
  for (size_t i = 0; i < img.pixels.size(); ++i)
    if (!rgb || i % 4 != 3) pixels.push_back(img.pixels[i]);
  EXPECT_EQ(spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  size_t len = 0;
  int error = 0;
  void* buf = spng_get_png_buffer(ctx.get(), &len, &error);
  std::string out(static_cast<const char*>(buf), len);
  std::free(buf);
  return out;
}

// Read as decode_png has libspng read (the stream's Adler-32 left to the chunks' CRCs).
std::optional<RgbaImage> spng_decode(const std::string& png) {
  std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
  spng_set_png_buffer(ctx.get(), png.data(), png.size());
  spng_ihdr ihdr{};
  size_t size = 0;
  if (spng_get_ihdr(ctx.get(), &ihdr) || spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) return std::nullopt;
  RgbaImage img = RgbaImage::unset(ihdr.width, ihdr.height);
  if (spng_decode_image(ctx.get(), img.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) return std::nullopt;
  return img;
}

std::string u32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  return u32(static_cast<uint32_t>(data.size())) + body +
         u32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The PNG's chunks after the signature, as (type, data).
std::vector<std::pair<std::string, std::string>> chunks_of(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t pos = 8; pos + 12 <= png.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(png.data() + pos);
    const uint32_t len = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    out.emplace_back(png.substr(pos + 4, 4), png.substr(pos + 8, len));
    pos += 12 + len;
  }
  return out;
}

// The same PNG with its image data split into IDAT chunks of `piece` bytes
// and `extra` chunks put in before IEND.
std::string rechunked(const std::string& png, size_t piece, const std::string& before_data = "",
                      const std::string& after_data = "") {
  std::string data, out = png.substr(0, 8);
  for (auto& [type, body] : chunks_of(png)) {
    if (type == "IDAT") data += body;
    if (type == "IHDR") out += chunk(type, body) + before_data;
  }
  for (size_t at = 0; at < data.size(); at += piece) out += chunk("IDAT", data.substr(at, piece));
  return out + after_data + chunk("IEND", "");
}

TEST(PngDeflate, ReadsWhatLibspngWritesWithEveryFilter) {
  for (bool rgb : {false, true})
    for (int filters : {SPNG_FILTER_CHOICE_NONE, SPNG_FILTER_CHOICE_SUB, SPNG_FILTER_CHOICE_UP, SPNG_FILTER_CHOICE_AVG,
                        SPNG_FILTER_CHOICE_PAETH, SPNG_FILTER_CHOICE_ALL})
      for (auto [w, h] : {std::pair{1u, 1u}, {37u, 23u}, {300u, 200u}}) {
        const RgbaImage img = mixed_image(w, h, !rgb);
        const std::string png = spng_png(img, rgb, filters);
        for (const std::string& file : {png, rechunked(png, 997)}) {
          auto ours = decode_png_deflate(file, kMaxImagePixels);
          ASSERT_TRUE(ours) << rgb << " " << filters << " " << w;
          EXPECT_EQ(ours->pixels, img.pixels) << rgb << " " << filters << " " << w;
        }
      }
}

TEST(PngDeflate, LibspngReadsWhatItWrites) {
  for (bool drop_alpha : {false, true})
    for (PngRowFilter filter : {PngRowFilter::Sub, PngRowFilter::Paeth})
      for (auto [w, h] : {std::pair{1u, 1u}, {37u, 23u}, {300u, 200u}}) {
        const RgbaImage img = mixed_image(w, h, !drop_alpha);
        auto png = encode_png_deflate(img, drop_alpha, filter, 1);
        ASSERT_TRUE(png);
        auto back = spng_decode(*png);
        ASSERT_TRUE(back) << drop_alpha << " " << w;
        EXPECT_EQ(back->pixels, img.pixels) << drop_alpha << " " << static_cast<int>(filter) << " " << w;
      }
}

// Files of another kind, or in doubt, are not read by the fast reader;
// decode_png then gives what libspng gives.
TEST(PngDeflate, LeavesOtherKindsAndDamagedFilesToLibspng) {
  const RgbaImage img = mixed_image(40, 30, false);
  const std::string rgb = spng_png(img, true, SPNG_FILTER_CHOICE_ALL);
  std::string bad_crc = rgb;
  bad_crc[8 + 25 + 8 + 40] ^= 0x55;  // inside the first IDAT chunk's data
  std::string sixteen_bit = rgb;
  sixteen_bit[24] = 16;
  struct Case {
    const char* name;
    std::string file;
    std::optional<bool> libspng_reads;  // none: whatever libspng makes of it
  };
  const Case cases[] = {
      {"a transparent colour", rechunked(rgb, 1 << 20, chunk("tRNS", std::string(6, '\0'))), true},
      {"a damaged data chunk", bad_crc, false},
      {"16-bit channels", sixteen_bit, false},
      {"data after another chunk", rechunked(rgb, 100, "", chunk("tEXt", "a\0b"s) + chunk("IDAT", "x")), std::nullopt},
      {"an unknown critical chunk", rechunked(rgb, 1 << 20, chunk("ZZZZ", "")), false},
      {"cut short", rgb.substr(0, rgb.size() - 30), false},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decode_png_deflate(c.file, kMaxImagePixels)) << c.name;
    auto general = decode_png(c.file);
    EXPECT_EQ(general.has_value(), spng_decode(c.file).has_value()) << c.name;
    if (c.libspng_reads) {
      EXPECT_EQ(general.has_value(), *c.libspng_reads) << c.name;
    }
  }
  // The transparent colour (0, 0, 0) shows as clear pixels.
  RgbaImage black = mixed_image(2, 2, false);
  black.set(0, 0, {0, 0, 0, 255});
  auto read = decode_png(
      rechunked(spng_png(black, true, SPNG_FILTER_CHOICE_NONE), 1 << 20, chunk("tRNS", std::string(6, '\0'))));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->at(0, 0).a, 0);
  EXPECT_EQ(read->at(1, 0).a, 255);
  // Above the pixel cap: none from either.
  EXPECT_FALSE(decode_png_deflate(rgb, 40 * 30 - 1));
}

}  // namespace
}  // namespace tesmora::images

/*
 * Builds small images in memory and moves raw bytes and PNGs between memory and disk for the tests
 * that include it.
 */
#pragma once

// Small synthetic images for the export tests: every pixel's colour encodes
// its position, so a test can tell which screenshot pixel landed where.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "images/png_encode.h"
#include "util/rgba_image.h"

namespace tesmora::exporter::test {

// Red and green hold the low bytes of x and y; blue holds bits 8 to 11 of x in its low half and of
// y in its high half, so colours repeat only past 4096 pixels. Pixel (300, 1000) gives {44, 232,
// 49, 255}.
inline Rgba coded_pixel(uint32_t x, uint32_t y) {
  return {static_cast<uint8_t>(x & 0xff), static_cast<uint8_t>(y & 0xff),
          static_cast<uint8_t>(((x >> 8) & 0x0f) | ((y >> 8) << 4)), 255};
}

inline RgbaImage coded_image(uint32_t w, uint32_t h) {
  RgbaImage img(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) img.set(x, y, coded_pixel(x, y));
  return img;
}

inline RgbaImage solid_image(uint32_t w, uint32_t h, Rgba c) {
  RgbaImage img(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) img.set(x, y, c);
  return img;
}

// Parent folders come first, because opening a file for output does not create them.
inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A file that cannot be opened gives nullopt; an empty one gives an empty string.
inline std::optional<std::string> read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The image must be one the encoder accepts, as its result is dereferenced at once.
inline void write_png(const std::filesystem::path& file, const RgbaImage& img) {
  write_bytes(file, *images::encode_png(img));
}

}  // namespace tesmora::exporter::test

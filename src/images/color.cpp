/*
 * Reads, lightens and checks six-digit hex colours, with hex_digit as the shared test of a digit.
 * Parsing and lightening drop any leading hashes first, while the style sheet check demands
 * exactly one. Parsing rejects a bad digit; lightening counts the pair holding it as 0.
 */
#include "images/color.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "util/text.h"

namespace tesmora::images {
namespace {

int hex_digit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

std::string_view strip_hashes(std::string_view text) {
  auto first = text.find_first_not_of('#');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// Two characters as one hexadecimal byte, or -1.
int hex_pair(char32_t hi, char32_t lo) {
  int h = hex_digit(hi), l = hex_digit(lo);
  return h < 0 || l < 0 ? -1 : h * 16 + l;
}

}  // namespace

std::optional<Rgba> parse_hex_color(std::string_view text) {
  std::string_view rest = strip_hashes(text);
  if (rest.size() != 6) return std::nullopt;
  int c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = hex_pair(static_cast<unsigned char>(rest[2 * i]), static_cast<unsigned char>(rest[2 * i + 1]));
    if (c[i] < 0) return std::nullopt;
  }
  return Rgba{static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]), 255};
}

std::string lighten_hex_color(std::string_view text, float factor) {
  std::string_view rest = strip_hashes(text);
  // Counts characters, not bytes: three two-byte letters fill six bytes but are three characters
  // here, and so come back as they are.
  std::u32string chars = to_u32(rest);
  if (chars.size() != 6) return std::string(rest);
  std::string out;
  for (int i = 0; i < 3; ++i) {
    int c = std::max(hex_pair(chars[2 * i], chars[2 * i + 1]), 0);
    // With c = 100 and factor 0.5 this gives 155 * 0.5 + 100 = 177.5, which the cast below cuts to
    // 177, written B1.
    float v = (255.0f - static_cast<float>(c)) * factor + static_cast<float>(c);
    // NaN (a NaN factor) clamps to 0 like any value below the range.
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 255.0f);
    out += fmt::format("{:02X}", static_cast<unsigned>(v));
  }
  return out;
}

bool is_css_hex_color(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return hex_digit(static_cast<unsigned char>(c)) >= 0; });
}

}  // namespace tesmora::images

#pragma once

// Colour texts of the branding: six hexadecimal digits (red, green, blue),
// optionally after one or more '#', either letter case.

#include <optional>
#include <string>
#include <string_view>

#include "util/rgba_image.h"

namespace tesmora::images {

// Always opaque; none for anything that is not such a text.
std::optional<Rgba> parse_hex_color(std::string_view text);

// Each component moves toward white by `factor` (0 unchanged, 1 white); the
// result is six upper-case digits without '#'. A text whose rest is not six
// characters long comes back unchanged but for the stripped '#'.
std::string lighten_hex_color(std::string_view text, float factor);

// True only for '#' followed by exactly six hexadecimal digits: the form the
// program itself writes, and the only one placed into a style sheet.
bool is_css_hex_color(std::string_view text);

}  // namespace tesmora::images

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::exporter {

struct PresetStrips {
  std::optional<std::string> header;  // lines ready for the page
  std::optional<std::string> footer;
};

// The standalone page's template strips: the template's top and bottom bands
// as images, or, when the file is an image that cannot be cut into bands
// (an SVG), the whole template clipped to the band's share of an A4 page.
PresetStrips render_preset_strips(const std::filesystem::path& storage_root,
                                  const std::optional<std::string>& template_path, float header_height,
                                  float footer_height, std::string_view page_width);

}  // namespace tesmora::exporter

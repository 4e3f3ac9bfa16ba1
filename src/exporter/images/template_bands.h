#pragma once

// The top and bottom bands of a page template, which become the header and
// footer strips of exported pages.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace tesmora::exporter {

// A band height at most single precision's epsilon is no band.
inline constexpr float kBandHeightEpsilon = std::numeric_limits<float>::epsilon();

struct TemplateBand {
  std::string png;  // PNG bytes
  uint32_t width = 0;
  uint32_t height = 0;
};

struct TemplateBands {
  std::optional<TemplateBand> header;
  std::optional<TemplateBand> footer;
  bool empty() const { return !header && !footer; }
};

// Heights are percentages of the template's height. The template path is
// resolved inside the storage folder's branding folder only: a preset can come from another
// installation, so an absolute or climbing path gives no bands.
TemplateBands slice_template_bands(const std::filesystem::path& storage_root,
                                   const std::optional<std::string>& template_path, float header_height,
                                   float footer_height);

// Band row counts for a template of `height` rows (0 when the band is absent).
uint32_t header_band_rows(uint32_t height, float header_height);
uint32_t footer_band_rows(uint32_t height, float footer_height);

}  // namespace tesmora::exporter

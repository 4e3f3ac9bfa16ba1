/*
 * Cuts the top and bottom rows of a template picture into two separate PNGs. The file is resolved,
 * read and decoded once, then percentages become row counts and each band is encoded on its own. A
 * failure before the cutting gives no bands, while a failed encoding loses just its own band.
 */
#include "exporter/images/template_bands.h"

#include <algorithm>
#include <cmath>

#include "db/branding_paths.h"
#include "exporter/file_bytes.h"
#include "images/decode.h"
#include "images/png_encode.h"
#include "util/rgba_image.h"
#include "util/saturate.h"
#include "util/text.h"

namespace tesmora::exporter {
namespace {

// Needs first + rows within the picture's height, as the copy is one unchecked run of whole rows.
std::optional<TemplateBand> cut_rows(const RgbaImage& img, uint32_t first, uint32_t rows) {
  RgbaImage band(img.width, rows);
  std::copy_n(img.pixels.data() + img.offset(0, first), band.pixels.size(), band.pixels.data());
  auto png = images::encode_png(band);
  if (!png) return std::nullopt;
  return TemplateBand{std::move(*png), img.width, rows};
}

}  // namespace

uint32_t header_band_rows(uint32_t height, float header_height) {
  // Written as a negation so that NaN also gives 0.
  if (!(header_height > kBandHeightEpsilon)) return 0;
  const float p = std::min(header_height, 100.0f) / 100.0f;
  uint32_t rows = sat_u32(std::round(static_cast<double>(height) * p));
  return std::min(std::max(rows, 1u), height);
}

uint32_t footer_band_rows(uint32_t height, float footer_height) {
  if (!(footer_height > kBandHeightEpsilon) || height == 0) return 0;
  const float p = std::min(std::max(footer_height, 0.0f), 100.0f) / 100.0f;
  // Rounding the start down favours the footer: 10% of 1001 rows starts at 900 and gives 101 rows,
  // where the header gets 100.
  uint32_t start = sat_u32(std::floor(static_cast<double>(height) * (1.0 - static_cast<double>(p))));
  start = std::min(start, height - 1);
  return height - start;
}

TemplateBands slice_template_bands(const std::filesystem::path& storage_root,
                                   const std::optional<std::string>& template_path, float header_height,
                                   float footer_height) {
  TemplateBands bands;
  if (!template_path) return bands;
  std::string_view path = trim_unicode_whitespace(*template_path);
  if (path.empty() || path.substr(0, 4) == "http") return bands;
  auto file = db::resolve_branding_file(storage_root, path);
  if (!file) return bands;
  auto bytes = read_file_bytes(*file);
  if (!bytes) return bands;
  auto img = images::decode_image(*bytes);
  if (!img) return bands;
  if (uint32_t rows = header_band_rows(img->height, header_height)) bands.header = cut_rows(*img, 0, rows);
  if (uint32_t rows = footer_band_rows(img->height, footer_height)) {
    bands.footer = cut_rows(*img, img->height - rows, rows);
  }
  return bands;
}

}  // namespace tesmora::exporter

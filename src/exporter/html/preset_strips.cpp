/*
 * Turns a page template into the header and footer strips of a page, as ready HTML lines. The
 * template is first loaded as a data URI, then cut into bands; where bands come back, each becomes
 * its own image. Otherwise the whole template is embedded in a box whose shape shows just the
 * wanted share. A missing, blank or unusable template leaves both strips unset.
 */
#include "exporter/html/preset_strips.h"

#include <algorithm>

#include "exporter/images/data_uri.h"
#include "exporter/images/template_bands.h"
#include "util/base64.h"
#include "util/f32_text.h"
#include "util/text.h"

namespace tesmora::exporter {
namespace {

std::string band_strip(std::string_view kind, std::string_view margin, std::string_view width,
                       const TemplateBand& band) {
  std::string out;
  out += "    <div class=\"export-preset-strip export-preset-" + std::string(kind) +
         "\" style=\"width:100%;max-width:" + std::string(width) + ";margin:" + std::string(margin) +
         ";line-height:0;\">\n";
  out += "        <img src=\"data:image/png;base64," + base64_encode(band.png) + "\" alt=\"\" width=\"" +
         std::to_string(band.width) + "\" height=\"" + std::to_string(band.height) +
         "\" style=\"width:100%;height:auto;display:block;\" />\n";
  out += "    </div>\n";
  return out;
}

// The box has the band's proportions and hides its overflow, while flex-shrink:0 keeps the image
// at full height. So justify picks the visible part: flex-start shows the template's top, flex-end
// its bottom.
std::string whole_strip(std::string_view kind, std::string_view margin, std::string_view justify,
                        std::string_view width, const std::string& image, float height) {
  // Percent of an A4 page's 297 mm: a height of 8 gives about 23.76, so the box is 210 / 23.76.
  // The floor keeps the ratio above zero, at about 0.03 mm.
  const std::string mm = f32_text(std::max(height / 100.0f, 0.0001f) * 297.0f);
  std::string out;
  out += "    <div class=\"export-preset-strip export-preset-" + std::string(kind) +
         "\" style=\"width:100%;max-width:" + std::string(width) + ";margin:" + std::string(margin) +
         ";overflow:hidden;aspect-ratio:210 / " + mm +
         ";display:flex;flex-direction:column;align-items:stretch;justify-content:" + std::string(justify) + ";\">\n";
  out +=
      "        <img src=\"" + image + "\" alt=\"\" style=\"width:100%;height:auto;display:block;flex-shrink:0;\" />\n";
  out += "    </div>\n";
  return out;
}

constexpr std::string_view kHeaderMargin = "0 auto 20px auto";
constexpr std::string_view kFooterMargin = "25px auto 10px auto";

}  // namespace

PresetStrips render_preset_strips(const std::filesystem::path& storage_root,
                                  const std::optional<std::string>& template_path, float header_height,
                                  float footer_height, std::string_view page_width) {
  PresetStrips strips;
  if (!template_path) return strips;
  const std::string path(trim_unicode_whitespace(*template_path));
  if (path.empty()) return strips;
  auto image = template_data_uri(storage_root, path);
  if (!image) return strips;
  TemplateBands bands = slice_template_bands(storage_root, path, header_height, footer_height);
  // A side without a band stays unset here; it does not fall back to the whole template.
  if (!bands.empty()) {
    if (bands.header) strips.header = band_strip("header", kHeaderMargin, page_width, *bands.header);
    if (bands.footer) strips.footer = band_strip("footer", kFooterMargin, page_width, *bands.footer);
    return strips;
  }
  if (header_height > kBandHeightEpsilon) {
    strips.header = whole_strip("header", kHeaderMargin, "flex-start", page_width, *image, header_height);
  }
  if (footer_height > kBandHeightEpsilon) {
    strips.footer = whole_strip("footer", kFooterMargin, "flex-end", page_width, *image, footer_height);
  }
  return strips;
}

}  // namespace tesmora::exporter

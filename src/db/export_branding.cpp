/*
 * Fills an ExportBranding either from a given preset or from single settings read one key at a
 * time, never mixing the two. Both ways limit the header and footer heights only when a template
 * is set. Settings that are missing or cannot be read turn into defaults, so no error leaves this
 * code.
 */
#include "db/export_branding.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "db/export_presets.h"
#include "db/preset_rules.h"
#include "db/settings.h"

namespace tesmora::db {

namespace {

std::optional<std::string> read_or_none(const Pool& pool, std::string_view key) {
  auto stored = read_setting(pool, key);
  if (!stored) return std::nullopt;
  return *stored;
}

// Decimal text as stored (no trimming) into the nearest 32-bit float; 0 when
// absent or not a number.
float read_flat_f32(const Pool& pool, std::string_view key) {
  auto text = read_or_none(pool, key);
  if (!text) return 0.0f;
  std::string_view t = *text;
  // std::from_chars accepts no plus sign, so one is dropped here: "+12.5" gives 12.5, while "++1"
  // gives 0.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return 0.0f;
  float value = 0.0f;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The whole text has to be a number: "12 %" and " 12" both give 0, and so does a value outside
  // the range of a float.
  if (ec != std::errc() || end != t.data() + t.size() || std::isnan(value)) return 0.0f;
  return value;
}

// An empty stored colour counts as absent; any other text is returned unchecked.
std::string color_or(const Pool& pool, std::string_view key, std::string_view fallback) {
  auto stored = read_or_none(pool, key);
  if (!stored || stored->empty()) return std::string(fallback);
  return *stored;
}

ExportBranding from_preset(const ExportPreset& p) {
  ExportBranding b;
  b.annotation_color = p.annotation_color;
  b.title_accent_color = p.title_accent_color;
  b.step_number_color = p.step_number_color;
  b.step_number_text_color = p.step_number_text_color;
  b.header_height = static_cast<float>(p.template_header_height);
  b.footer_height = static_cast<float>(p.template_footer_height);
  // A blank path leaves template_path unset, and the heights then stay as the preset has them.
  // Colours are copied as given, without the defaults that from_flat_keys applies.
  if (!is_blank(p.pdf_template_path)) {
    b.template_path = p.pdf_template_path;
    std::tie(b.header_height, b.footer_height) = clamp_template_heights(b.header_height, b.footer_height);
  }
  return b;
}

ExportBranding from_flat_keys(const Pool& pool) {
  ExportBranding b;
  auto path = read_or_none(pool, kPdfTemplatePathKey);
  if (path && !path->empty()) b.template_path = *path;
  b.header_height = read_flat_f32(pool, kTemplateHeaderHeightKey);
  b.footer_height = read_flat_f32(pool, kTemplateFooterHeightKey);
  // Both heights are passed together because the limit also covers their sum, so one cannot be
  // corrected without the other.
  if (b.template_path)
    std::tie(b.header_height, b.footer_height) = clamp_template_heights(b.header_height, b.footer_height);
  b.annotation_color = color_or(pool, kAnnotationColorKey, kDefaultAnnotationColor);
  b.title_accent_color = color_or(pool, kTitleAccentColorKey, kDefaultTitleAccentColor);
  b.step_number_color = color_or(pool, kStepNumberColorKey, kDefaultStepNumberColor);
  b.step_number_text_color = color_or(pool, kStepNumberTextColorKey, kDefaultStepNumberTextColor);
  return b;
}

}  // namespace

ExportBranding load_export_branding(const Pool& pool, const std::optional<ExportPreset>& preset) {
  return preset ? from_preset(*preset) : from_flat_keys(pool);
}

}  // namespace tesmora::db

/*
 * Supplies the built-in export preset and keeps a bundle of presets usable. Normalizing and
 * repairing change the bundle in place, while validating only reports the first broken rule. The
 * rules centre on the preset with the standard id, which has to be present, and on an active id
 * that names a preset in the list.
 */
#include "db/preset_rules.h"

#include <cmath>
#include <set>
#include <string>

#include "util/text.h"

namespace tesmora::db {

namespace {

float finite_height(double h) {
  if (std::isnan(h)) return 0.0f;
  if (std::isinf(h)) return h > 0 ? 100.0f : 0.0f;
  return static_cast<float>(h);
}

// For presets without a template: only NaN and infinities are replaced, so a finite 150 stays 150
// and is not clamped.
double finite_or_zero(double h) {
  if (std::isnan(h)) return 0.0;
  if (std::isinf(h)) return h > 0 ? 100.0 : 0.0;
  return h;
}

bool has_standard(const ExportPresetsBundle& bundle) {
  for (const auto& p : bundle.presets)
    if (p.id == kStandardPresetId) return true;
  return false;
}

}  // namespace

ExportPreset builtin_default_preset() {
  ExportPreset p;
  p.id = kStandardPresetId;
  p.name = "Default";
  p.pdf_template_path = kBuiltinTemplatePath;
  p.template_header_height = 12.5;
  p.template_footer_height = 4.0;
  return p;
}

ExportPresetsBundle builtin_presets_bundle() {
  return ExportPresetsBundle{{builtin_default_preset()}, std::string(kStandardPresetId)};
}

// An active id that matches nothing falls back to the first preset; only an empty bundle gives
// none.
std::optional<ExportPreset> active_preset(const ExportPresetsBundle& bundle) {
  for (const auto& p : bundle.presets)
    if (p.id == bundle.active_preset_id) return p;
  if (bundle.presets.empty()) return std::nullopt;
  return bundle.presets.front();
}

bool is_blank(std::string_view text) { return trim_unicode_whitespace(text).empty(); }

void repair_default_preset(ExportPresetsBundle& bundle) {
  for (auto& p : bundle.presets) {
    if (p.id != kStandardPresetId) continue;
    // The whole preset is replaced, name and heights included, not just its blank path.
    if (is_blank(p.pdf_template_path)) p = builtin_default_preset();
    return;
  }
}

void normalize_presets_bundle(ExportPresetsBundle& bundle) {
  // Inserted before the active id is checked, so the fallback to the standard id below names a
  // preset that exists.
  if (!has_standard(bundle)) bundle.presets.insert(bundle.presets.begin(), builtin_default_preset());
  bool active_found = false;
  for (const auto& p : bundle.presets) active_found = active_found || p.id == bundle.active_preset_id;
  if (!active_found) bundle.active_preset_id = kStandardPresetId;
  for (auto& p : bundle.presets) {
    if (is_blank(p.pdf_template_path)) {
      p.template_header_height = finite_or_zero(p.template_header_height);
      p.template_footer_height = finite_or_zero(p.template_footer_height);
      continue;
    }
    auto [header, footer] =
        clamp_template_heights(finite_height(p.template_header_height), finite_height(p.template_footer_height));
    p.template_header_height = header;
    p.template_footer_height = footer;
  }
}

Status validate_presets_bundle(const ExportPresetsBundle& bundle) {
  if (bundle.presets.empty()) return err("At least one export preset is required.");
  if (!has_standard(bundle)) return err("The built-in Default preset cannot be removed.");
  std::set<std::string> seen;
  for (const auto& p : bundle.presets) {
    if (!seen.insert(p.id).second) return err("Duplicate preset id: " + p.id);
  }
  if (!seen.contains(bundle.active_preset_id)) return err("Active preset id is not in the preset list.");
  return {};
}

// Each height is held to 0..100, then both shrink by one factor if they exceed 40 together.
// Heights 150 and 20 become 100 and 20, sum 120, factor 1/3, giving 33.33 and 6.67 after rounding
// to hundredths.
std::pair<float, float> clamp_template_heights(float header, float footer) {
  auto clamp = [](float h) { return h < 0.0f ? 0.0f : (h > 100.0f ? 100.0f : h); };
  float h = clamp(header);
  float f = clamp(footer);
  float sum = h + f;
  if (sum > 40.0f) {
    float factor = 40.0f / sum;
    auto scale = [factor](float v) {
      float scaled = v * factor;
      float hundredths = scaled * 100.0f;
      return std::round(hundredths) / 100.0f;
    };
    return {scale(h), scale(f)};
  }
  return {h, f};
}

}  // namespace tesmora::db

/*
 * Loads and saves the preset bundle as one settings value, and copies the active preset into the
 * flat branding keys. Start-up and a bundle applied by a caller end in the same order: normalise,
 * save the bundle, pick the active preset, write the flat keys. The bundle goes first because it
 * is the source from which the flat keys are written again at the next start. The copy runs the
 * other way just once, when no bundle is stored and one is built from the flat keys.
 */
#include "db/export_presets.h"

#include <charconv>
#include <iostream>
#include <system_error>

#include "db/default_template_image.h"
#include "db/preset_rules.h"
#include "db/settings.h"

namespace tesmora::db {

namespace {

// The number must fill the whole text: "12.5" gives 12.5, while "12.5mm", " 12" and an empty text
// give nullopt, as does a value too large for a double.
std::optional<double> parse_decimal(std::string_view text) {
  // A sign of its own is allowed once ("+12.5"); from_chars takes only "-".
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Without this test "+-5" would lose its plus and then be read as -5.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Status run_checkpoint(const Pool& pool) {
  auto lease = TRY(pool.acquire());
  return lease->exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// A colour key: absent or empty keeps the default; blanks count as a colour.
Result<std::string> read_flat_color(const Pool& pool, std::string_view key, std::string_view fallback) {
  auto stored = TRY(read_setting(pool, key));
  if (!stored || stored->empty()) return std::string(fallback);
  return *stored;
}

}  // namespace

// A failed read is swallowed here, so bundle_from_flat_settings stops on an unreadable colour or
// template path but goes on with 0.0 for an unreadable height.
double read_setting_f64(const Pool& pool, std::string_view key) {
  auto stored = read_setting(pool, key);
  if (!stored || !stored.value()) return 0.0;
  return parse_decimal(**stored).value_or(0.0);
}

std::string format_flat_height(double value) {
  // Fixed notation writes out every zero: the largest double has 309 digits and the tiniest need
  // some 330 characters, so 400 is enough for any finite value.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

Result<std::optional<ExportPresetsBundle>> load_presets_bundle(const Pool& pool) {
  auto stored = TRY(read_setting(pool, kExportPresetsKey));
  if (!stored || is_blank(*stored)) return std::optional<ExportPresetsBundle>();
  auto bundle = presets_bundle_from_text(*stored);
  // This must be an error and not an empty result: initialize_export_presets takes "no bundle" as
  // leave to build a new one and save it over the row.
  if (!bundle)
    return err("settings.export_presets_json is present but invalid (" + bundle.error() +
               "); refusing to discard it \u2014 fix or remove this setting row.");
  return std::optional<ExportPresetsBundle>(std::move(*bundle));
}

Status save_presets_bundle(const Pool& pool, const ExportPresetsBundle& bundle) {
  // Serialising comes first, so a bundle that can't be written as text leaves the stored row
  // untouched.
  std::string text = TRY(serialize_presets_bundle(bundle));
  TRY(write_setting(pool, kExportPresetsKey, text));
  // Folds the write-ahead log into the database file at once, so a copy of
  // the file taken next holds the new bundle.
  if (auto checkpoint = run_checkpoint(pool); !checkpoint)
    std::cerr << "export_presets: wal_checkpoint after save_bundle skipped: " << checkpoint.error() << std::endl;
  // A failed checkpoint still counts as success, since the setting itself has been written.
  return {};
}

// The first failed write ends the copy, and the keys after it are not written. Heights pass
// through format_flat_height so that read_setting_f64 gets the same number back: 24.5 is stored as
// "24.5".
Status write_branding_settings(const Pool& pool, const ExportPreset& preset) {
  TRY(write_setting(pool, kPdfTemplatePathKey, preset.pdf_template_path));
  TRY(write_setting(pool, kTemplateHeaderHeightKey, format_flat_height(preset.template_header_height)));
  TRY(write_setting(pool, kTemplateFooterHeightKey, format_flat_height(preset.template_footer_height)));
  TRY(write_setting(pool, kAnnotationColorKey, preset.annotation_color));
  TRY(write_setting(pool, kTitleAccentColorKey, preset.title_accent_color));
  TRY(write_setting(pool, kStepNumberColorKey, preset.step_number_color));
  TRY(write_setting(pool, kStepNumberTextColorKey, preset.step_number_text_color));
  return {};
}

Result<ExportPresetsBundle> get_presets_bundle(const Pool& pool) {
  auto loaded = TRY(load_presets_bundle(pool));
  if (!loaded) return err("Export presets not initialized.");
  return std::move(*loaded);
}

Status apply_presets_bundle(const Pool& pool, const ExportPresetsBundle& given) {
  ExportPresetsBundle bundle = given;
  auto stored = TRY(load_presets_bundle(pool));
  if (stored) {
    const ExportPreset* kept = nullptr;
    for (const auto& p : stored->presets)
      if (!kept && p.id == kStandardPresetId) kept = &p;
    if (kept) {
      for (auto& p : bundle.presets) {
        if (p.id != kStandardPresetId) continue;
        // The caller's version of the built-in preset is dropped for the stored one. If the caller
        // left that preset out, nothing is added here.
        p = *kept;
        break;
      }
    }
  }
  // Normalising comes before validating so that the rules are checked on the very form that is
  // saved, and a refused bundle never reaches the settings.
  normalize_presets_bundle(bundle);
  TRY(validate_presets_bundle(bundle));
  TRY(save_presets_bundle(pool, bundle));
  auto active = active_preset(bundle);
  if (!active) return err("No active preset.");
  return write_branding_settings(pool, *active);
}

Result<ExportPresetsBundle> bundle_from_flat_settings(const Pool& pool) {
  auto template_path = TRY(read_setting(pool, kPdfTemplatePathKey)).value_or(std::string());
  double header = read_setting_f64(pool, kTemplateHeaderHeightKey);
  double footer = read_setting_f64(pool, kTemplateFooterHeightKey);
  ExportPreset preset = builtin_default_preset();
  preset.annotation_color = TRY(read_flat_color(pool, kAnnotationColorKey, kDefaultAnnotationColor));
  preset.title_accent_color = TRY(read_flat_color(pool, kTitleAccentColorKey, kDefaultTitleAccentColor));
  preset.step_number_color = TRY(read_flat_color(pool, kStepNumberColorKey, kDefaultStepNumberColor));
  preset.step_number_text_color = TRY(read_flat_color(pool, kStepNumberTextColorKey, kDefaultStepNumberTextColor));

  // The two heights travel together: both are taken with a template of the
  // user's, or when either differs from zero (NaN does).
  if (!is_blank(template_path)) {
    preset.pdf_template_path = template_path;
    preset.template_header_height = header;
    preset.template_footer_height = footer;
  } else if (header != 0.0 || footer != 0.0) {
    // With a blank template path, a header of 24 and a footer of 0 are both taken; with both at 0
    // the built-in heights stay.
    preset.template_header_height = header;
    preset.template_footer_height = footer;
  }
  return ExportPresetsBundle{{std::move(preset)}, std::string(kStandardPresetId)};
}

Status initialize_export_presets(const Pool& pool, const std::filesystem::path& storage) {
  TRY(ensure_default_template_image(storage));
  auto loaded = TRY(load_presets_bundle(pool));
  // The flat keys are read only when no bundle is stored. From then on the bundle wins, and the
  // mirroring below overwrites a flat key that was changed by itself.
  ExportPresetsBundle bundle = loaded ? std::move(*loaded) : TRY(bundle_from_flat_settings(pool));
  repair_default_preset(bundle);
  normalize_presets_bundle(bundle);
  TRY(save_presets_bundle(pool, bundle));
  auto active = active_preset(bundle);
  if (!active) return err("export presets: empty after normalize");
  return write_branding_settings(pool, *active);
}

}  // namespace tesmora::db

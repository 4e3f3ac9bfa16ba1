#pragma once

// The bundle of export presets in the settings of the local database
// (`export_presets_json`) and its mirror: the template, heights and colours
// of the active preset copied into the seven flat branding keys, which
// exports read when no preset comes with the request.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/export_preset_types.h"
#include "db/pool.h"
#include "util/result.h"

namespace tesmora::db {

inline constexpr std::string_view kExportPresetsKey = "export_presets_json";
inline constexpr std::string_view kPdfTemplatePathKey = "pdf_template_path";
inline constexpr std::string_view kTemplateHeaderHeightKey = "template_header_height";
inline constexpr std::string_view kTemplateFooterHeightKey = "template_footer_height";
inline constexpr std::string_view kAnnotationColorKey = "annotation_color";
inline constexpr std::string_view kTitleAccentColorKey = "title_accent_color";
inline constexpr std::string_view kStepNumberColorKey = "step_number_color";
inline constexpr std::string_view kStepNumberTextColorKey = "step_number_text_color";

// The stored text parsed as a decimal number exactly as stored; 0.0 when the
// key is absent, unreadable or not a number.
double read_setting_f64(const Pool& pool, std::string_view key);

// Shortest decimal text that reads back to `value`, positional, without a
// fraction when whole (24.0 is "24").
std::string format_flat_height(double value);

// No bundle when the key is absent or blank; a value that does not read is
// an error that says so and is never overwritten.
Result<std::optional<ExportPresetsBundle>> load_presets_bundle(const Pool& pool);
Status save_presets_bundle(const Pool& pool, const ExportPresetsBundle& bundle);
Status write_branding_settings(const Pool& pool, const ExportPreset& preset);

Result<ExportPresetsBundle> get_presets_bundle(const Pool& pool);
// Keeps the stored built-in preset, normalises, validates, stores and
// mirrors the active preset.
Status apply_presets_bundle(const Pool& pool, const ExportPresetsBundle& bundle);

// The first bundle of an installation, from the flat keys of older versions.
Result<ExportPresetsBundle> bundle_from_flat_settings(const Pool& pool);

// Start-up: writes the built-in template image when missing, loads (or
// builds) the bundle, repairs, normalises, stores and mirrors it.
Status initialize_export_presets(const Pool& pool, const std::filesystem::path& storage);

}  // namespace tesmora::db

#pragma once

// The rules that keep a bundle of export presets usable: the built-in
// preset, the active preset, the repair of the built-in preset, the
// normalisation before a bundle is stored, the validation of a changed
// bundle and the clamp of the header and footer heights.

#include <optional>
#include <string_view>
#include <utility>

#include "db/export_preset_types.h"
#include "util/result.h"

namespace tesmora::db {

inline constexpr std::string_view kStandardPresetId = "standard";
inline constexpr std::string_view kBuiltinTemplatePath = "branding/export_preset_templates/Tesmora.png";

ExportPreset builtin_default_preset();
ExportPresetsBundle builtin_presets_bundle();

// The first preset whose id is the active id, else the first preset; none
// for an empty list.
std::optional<ExportPreset> active_preset(const ExportPresetsBundle& bundle);

// True when the text is empty after trimming Unicode white space.
bool is_blank(std::string_view text);

// A "standard" preset without a template becomes the built-in preset again.
void repair_default_preset(ExportPresetsBundle& bundle);

// Puts the built-in preset in front when none is there, points the active id
// at "standard" when it names no preset, and clamps the heights of every
// preset that has a template (at single precision). Heights that are not
// finite numbers (a legacy "NaN" setting) become finite, so every normalised
// bundle can be written and read back: NaN becomes 0, infinities 0 or 100.
void normalize_presets_bundle(ExportPresetsBundle& bundle);

// Refuses an empty list, a list without "standard", a repeated id and an
// active id that names no preset, in that order.
Status validate_presets_bundle(const ExportPresetsBundle& bundle);

// Each height held to 0..100 and, when they add up to more than 40, both
// scaled to a sum of 40 and rounded to hundredths.
std::pair<float, float> clamp_template_heights(float header, float footer);

}  // namespace tesmora::db

#pragma once

// Export presets (branding of exported documents) and their bundle, with the
// one JSON form the program writes and the forms it reads. Reading changes
// nothing: no trimming, no clamping, no validation (see db/preset_rules.h).

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace tesmora::db {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view kDefaultAnnotationColor = "#FFA500";
inline constexpr std::string_view kDefaultTitleAccentColor = "#39a1df";
inline constexpr std::string_view kDefaultStepNumberColor = "#39a1df";
inline constexpr std::string_view kDefaultStepNumberTextColor = "#ffffff";

struct ExportPreset {
  std::string id;
  std::string name;
  // Relative to the storage folder with "/"; empty for no template.
  std::string pdf_template_path;
  // Percent of the template image's height.
  double template_header_height = 0.0;
  double template_footer_height = 0.0;
  std::string annotation_color{kDefaultAnnotationColor};
  std::string title_accent_color{kDefaultTitleAccentColor};
  std::string step_number_color{kDefaultStepNumberColor};
  std::string step_number_text_color{kDefaultStepNumberTextColor};

  bool operator==(const ExportPreset&) const = default;
};

struct ExportPresetsBundle {
  std::vector<ExportPreset> presets;
  std::string active_preset_id;

  bool operator==(const ExportPresetsBundle&) const = default;
};

// A preset from a JSON object (camelCase keys, snake_case aliases).
Result<ExportPreset> deserialize_export_preset(const Json& value);
// A preset from a JSON array of its fields in declaration order (3 to 9).
Result<ExportPreset> export_preset_from_sequence(const Json& value);
// Either form; anything else is refused.
Result<ExportPreset> read_export_preset(const Json& value);

// A bundle from a JSON object or a two-element array.
Result<ExportPresetsBundle> deserialize_presets_bundle(const Json& value);
// A bundle from JSON text. A key given twice in one object of the text is
// refused like a key given under both its names.
Result<ExportPresetsBundle> presets_bundle_from_text(std::string_view text);

// The written form as a JSON value (camelCase keys in declaration order).
Json export_preset_to_json(const ExportPreset& preset);
Json presets_bundle_to_json(const ExportPresetsBundle& bundle);
// The written form as compact text. A height that is not a finite number
// has no JSON form and is refused ("serialize export presets").
Result<std::string> serialize_presets_bundle(const ExportPresetsBundle& bundle);

}  // namespace tesmora::db

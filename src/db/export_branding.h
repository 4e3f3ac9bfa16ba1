#pragma once

// The branding of one export: from the preset sent with the request, or from
// the flat branding keys (the mirror of the active preset) when none is sent.

#include <optional>
#include <string>

#include "db/export_preset_types.h"
#include "db/pool.h"

namespace tesmora::db {

struct ExportBranding {
  // Relative to the storage folder with "/"; resolve it with
  // resolve_branding_file (db/branding_paths.h) before opening it.
  std::optional<std::string> template_path;
  std::string annotation_color;
  std::string title_accent_color;
  std::string step_number_color;
  std::string step_number_text_color;
  // Percent of the template image's height; within 0..100 each and at most
  // 40 together whenever a template path is present.
  float header_height = 0.0f;
  float footer_height = 0.0f;
};

// Never fails: unreadable settings fall back like absent ones.
ExportBranding load_export_branding(const Pool& pool, const std::optional<ExportPreset>& preset);

}  // namespace tesmora::db

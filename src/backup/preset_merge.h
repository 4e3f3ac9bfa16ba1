#pragma once

// Applying the export presets of a preset pack or a full backup: the eight
// preset keys the archive holds replace the local ones, and its template
// files are copied into the local templates folder.

#include <filesystem>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/state.h"
#include "util/result.h"

namespace tesmora::backup {

inline constexpr std::string_view kPresetsMergeCompletedEvent = "presets_merge_completed";

struct PresetsMergeResult {
  std::vector<std::string> applied_keys;
  uint64_t copied_template_files = 0;
};
platform::Json presets_merge_result_to_json(const PresetsMergeResult& result);

Result<PresetsMergeResult> merge_presets_from_archive(core::App& app, core::AppState& state,
                                                      const std::filesystem::path& storage,
                                                      const std::filesystem::path& archive);

}  // namespace tesmora::backup

#pragma once

// Adding chosen guides of a full backup or a guide pack to the local library:
// each guide under a free id and a title no local guide has, with its steps
// and images; nothing present is replaced.

#include <filesystem>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/state.h"
#include "util/result.h"

namespace tesmora::backup {

inline constexpr std::string_view kGuidesMergeCompletedEvent = "guides_merge_completed";

struct GuidesMergeResult {
  uint64_t imported_count = 0;
  std::vector<std::string> skipped_missing;
};
platform::Json guides_merge_result_to_json(const GuidesMergeResult& result);

// Reaches the steps "guide written" (its row and steps in the open
// transaction), "images copied" and "guide committed" per guide.
Result<GuidesMergeResult> merge_guides_from_archive(core::App& app, core::AppState& state,
                                                    const std::filesystem::path& storage,
                                                    const std::filesystem::path& archive,
                                                    const std::vector<std::string>& ids);

}  // namespace tesmora::backup

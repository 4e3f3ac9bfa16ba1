#pragma once

// Packs written from the local library: a snapshot of the database cut down
// to what the pack carries, with the files that go with it, in the archive
// layout of a backup. The guide pack carries chosen guides and their images,
// the preset pack the export presets and their template files.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "backup/manifest.h"
#include "core/app.h"
#include "core/state.h"
#include "db/pool.h"
#include "util/result.h"

namespace tesmora::backup {

// A pruning statement of a snapshot and the texts bound to it.
struct PruneStatement {
  std::string sql;
  std::vector<std::string> binds;
};

// VACUUM INTO `snapshot` from the local database, the pruning on the copy,
// then VACUUM and close. `kind_label` names the pack in the checkpoint's
// warning ("guide pack", "preset pack").
Status take_pack_snapshot(const db::Pool& local_pool, const std::filesystem::path& snapshot,
                          std::string_view kind_label, const std::vector<PruneStatement>& pruning);

// The eight settings a preset pack carries, in this order.
inline constexpr std::string_view kPresetSettingKeys[] = {
    "export_presets_json", "pdf_template_path",  "template_header_height", "template_footer_height",
    "annotation_color",    "title_accent_color", "step_number_color",      "step_number_text_color"};

// export_tesmora_preset_pack: the presets, their flat keys and the template
// files, no guides and no other setting.
Status write_preset_pack(core::App& app, core::AppState& state, std::string_view destination);

// export_tesmora_guide_pack / export_guide_pack.
Status write_guide_pack(core::App& app, core::AppState& state, std::string_view destination,
                        const std::vector<std::string>& project_ids);

}  // namespace tesmora::backup

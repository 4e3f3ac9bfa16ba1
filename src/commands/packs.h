#pragma once

// The guide and preset packs: writing chosen guides (or the presets) into an
// archive another installation can merge.

#include "app/call.h"

namespace tesmora::commands {

// destinationPath, projectIds: null once the pack is written.
Result<app::Json> export_tesmora_guide_pack(app::Call& call);
// destinationPath: null once the preset pack is written.
Result<app::Json> export_tesmora_preset_pack(app::Call& call);
// sourceZipPath, projectIds: {importedCount, skippedMissing}.
Result<app::Json> import_tesmora_guides_merge(app::Call& call);
// sourceZipPath: {appliedKeys, copiedTemplateFiles}.
Result<app::Json> import_tesmora_presets_merge(app::Call& call);

}  // namespace tesmora::commands

#pragma once

// The guide and preset packs: writing chosen guides (or the presets) into an
// archive another installation can merge.

#include "core/call.h"

namespace tesmora::commands {

// destinationPath, projectIds: null once the pack is written.
Result<core::Json> export_tesmora_guide_pack(core::Call& call);
// destinationPath: null once the preset pack is written.
Result<core::Json> export_tesmora_preset_pack(core::Call& call);
// sourceZipPath, projectIds: {importedCount, skippedMissing}.
Result<core::Json> import_tesmora_guides_merge(core::Call& call);
// sourceZipPath: {appliedKeys, copiedTemplateFiles}.
Result<core::Json> import_tesmora_presets_merge(core::Call& call);

}  // namespace tesmora::commands

#pragma once

// The single-guide export commands. Each answers null, or an error text.

#include "core/call.h"

namespace tesmora::commands {

// id, targetPath, instructionOverrides, exportLocale, brandingPreset,
// libraryId: the standalone HTML page, written to targetPath.
Result<core::Json> export_project_to_html(core::Call& call);
// id, targetPath, instructionOverrides, brandingPreset, libraryId: the
// Markdown document at targetPath and its images folder beside it.
Result<core::Json> export_project_to_markdown(core::Call& call);

}  // namespace tesmora::commands

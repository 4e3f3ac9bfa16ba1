#pragma once

// The single-guide export commands. Each answers null, or an error text.

#include "app/call.h"

namespace tesmora::commands {

// id, targetPath, instructionOverrides, exportLocale, brandingPreset,
// libraryId: the standalone HTML page, written to targetPath.
Result<app::Json> export_project_to_html(app::Call& call);
// id, targetPath, instructionOverrides, brandingPreset, libraryId: the
// Markdown document at targetPath and its images folder beside it.
Result<app::Json> export_project_to_markdown(app::Call& call);

}  // namespace tesmora::commands

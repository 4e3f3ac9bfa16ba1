#pragma once

// The PDF export of one guide.

#include "core/call.h"

namespace tesmora::commands {

// id, targetPath, instructionOverrides, exportLocale, brandingPreset,
// libraryId: the guide's page printed to a PDF at targetPath.
Result<core::Json> export_project_to_pdf(core::Call& call);

}  // namespace tesmora::commands

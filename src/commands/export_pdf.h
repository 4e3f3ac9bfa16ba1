#pragma once

// The PDF export of one guide.

#include "app/call.h"

namespace tesmora::commands {

// id, targetPath, instructionOverrides, exportLocale, brandingPreset,
// libraryId: the guide's page printed to a PDF at targetPath.
Result<app::Json> export_project_to_pdf(app::Call& call);

}  // namespace tesmora::commands

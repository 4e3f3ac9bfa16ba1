#pragma once

// Bulk export: several guides into one folder, one file per guide, in one
// format, with progress across all guides.

#include "commands/bulk_export_request.h"
#include "core/call.h"
#include "core/state.h"

namespace tesmora::commands {

// req: a BulkExportProjectsRequest. Null on success, else an error text.
Result<core::Json> bulk_export_projects(core::Call& call);

// The body after the request's checks: every guide is loaded before any file
// is written; then the guides are written one after another. Files of guides
// written before a failure stay.
Status run_bulk_export(core::App& app, core::AppState& state, const BulkExportProjectsRequest& request);

}  // namespace tesmora::commands

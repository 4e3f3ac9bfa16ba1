#pragma once

// What the single-guide export commands share: reading and checking their
// arguments, loading the guide with its folders, the branding and settings,
// and the progress sender. Each command then hands these to its writer.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/call.h"
#include "db/export_branding.h"
#include "db/export_preset_types.h"
#include "exporter/export_progress.h"
#include "exporter/export_source.h"
#include "exporter/export_text.h"
#include "exporter/html/html_export_input.h"

namespace tesmora::commands {

struct ExportRequest {
  std::string id;           // as sent (checked after trimming)
  std::string target_path;  // as sent
  std::optional<exporter::InstructionOverrides> overrides;
  std::string locale = "en";  // trimmed; "en" when absent or blank
  std::optional<db::ExportPreset> preset;
  std::optional<std::string> library_id;  // none for absent or exactly "local"
  std::shared_ptr<core::AppState> state;
};

// Arguments id, targetPath, instructionOverrides, [exportLocale],
// brandingPreset, libraryId, then the state; then the identifier and path
// checks ("Invalid identifier format.", "Path cannot be empty.").
Result<ExportRequest> read_export_request(core::Call& call, bool with_locale);

// The guide, its steps in order, its library root and the storage folder.
// The step pictures earlier exports made, kept in the program's cache
// folder (none when it has none).
std::shared_ptr<const exporter::FrameCache> export_frame_cache(core::App& app);

Result<exporter::ExportSource> load_project_for_export(std::string_view id, core::App& app, core::AppState& state,
                                                       const std::optional<std::string>& library_id);

struct ExportSettings {
  db::ExportBranding branding;
  std::optional<std::string> custom_logo_url;
  std::optional<std::string> custom_css;  // read only when asked for
};
// Never fails: a setting that cannot be read counts as absent.
ExportSettings read_export_settings(const ExportRequest& request, bool with_css);

// export_progress and bulk_export_progress reach every window; a failed
// send is dropped.
exporter::EventSender progress_sender(core::App& app);

// The HTML writer's input for a single export (both switches false); the
// PDF writer sets them itself.
exporter::HtmlExportInput html_export_input(const exporter::ExportSource& source, const ExportRequest& request,
                                            const ExportSettings& settings, core::App& app);

}  // namespace tesmora::commands

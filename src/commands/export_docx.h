#pragma once

// The Word document export of one guide.

#include <filesystem>
#include <optional>

#include "commands/export_request.h"
#include "core/call.h"
#include "exporter/docx/guide_docx.h"

namespace tesmora::commands {

// id, targetPath, instructionOverrides, brandingPreset, libraryId: the DOCX
// document written to targetPath.
Result<core::Json> export_project_to_docx(core::Call& call);

// The DOCX writer's input from the loaded guide and the export's settings.
exporter::DocxExportInput docx_export_input(const exporter::ExportSource& source,
                                            const std::optional<exporter::InstructionOverrides>& overrides,
                                            const ExportSettings& settings, std::filesystem::path output_path,
                                            exporter::EventSender send_event);

}  // namespace tesmora::commands

/*
 * Exports one guide as a Word document. The command loads the request, guide and settings through
 * the shared export helpers, and a separate function turns them into the writer's input.
 */
#include "commands/export_docx.h"

#include <cstdio>

#include <fmt/format.h>

namespace tesmora::commands {

// Only copies values across and reads no setting or argument itself, so it cannot fail. The path
// and the event sender are parameters, which lets a caller choose them without an ExportRequest.
exporter::DocxExportInput docx_export_input(const exporter::ExportSource& source,
                                            const std::optional<exporter::InstructionOverrides>& overrides,
                                            const ExportSettings& settings, std::filesystem::path output_path,
                                            exporter::EventSender send_event) {
  exporter::DocxExportInput in{.source = source, .output_path = std::move(output_path)};
  in.instruction_overrides = overrides;
  in.custom_logo_url = settings.custom_logo_url;
  in.annotation_color = settings.branding.annotation_color;
  in.title_accent_color = settings.branding.title_accent_color;
  in.step_number_color = settings.branding.step_number_color;
  in.step_number_text_color = settings.branding.step_number_text_color;
  in.template_path = settings.branding.template_path;
  in.header_height = settings.branding.header_height;
  in.footer_height = settings.branding.footer_height;
  // Taken by value and moved, as the path is above, so the caller's sender is copied at most once.
  in.send_event = std::move(send_event);
  return in;
}

Result<core::Json> export_project_to_docx(core::Call& call) {
  // False leaves exportLocale unread and, below, the custom CSS unset; the DOCX input is given
  // neither.
  auto request = TRY(read_export_request(call, false));
  auto source = TRY(load_project_for_export(request.id, call.app(), *request.state, request.library_id));
  const ExportSettings settings = read_export_settings(request, false);
  if (settings.custom_logo_url) fmt::print(stderr, "Exporting DOCX with custom logo: {}\n", *settings.custom_logo_url);
  TRY(exporter::write_guide_docx(
      docx_export_input(source, request.overrides, settings, request.target_path, progress_sender(call.app()))));
  return nullptr;
}

}  // namespace tesmora::commands

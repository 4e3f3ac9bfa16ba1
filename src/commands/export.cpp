/*
 * Writes one guide as an HTML page or a Markdown document. Both commands take the same path: read
 * and check the request, load the guide, read the settings, fill the writer's input and write the
 * target atomically. HTML is streamed to the file in pieces, while Markdown is built as one text
 * first.
 */
#include "commands/export.h"

#include <cstdio>

#include <fmt/format.h>

#include "commands/export_request.h"
#include "exporter/html/guide_html.h"
#include "exporter/markdown/guide_markdown.h"
#include "util/atomic_file.h"

namespace tesmora::commands {

Result<core::Json> export_project_to_html(core::Call& call) {
  // True asks for exportLocale as well; the matching true below loads the custom CSS, which the
  // page also uses.
  auto request = TRY(read_export_request(call, true));
  auto source = TRY(load_project_for_export(request.id, call.app(), *request.state, request.library_id));
  const ExportSettings settings = read_export_settings(request, true);
  if (settings.custom_logo_url) fmt::print(stderr, "Exporting with custom logo: {}\n", *settings.custom_logo_url);
  const exporter::HtmlExportInput in = html_export_input(source, request, settings, call.app());
  // The system's text alone ("No such file or directory") does not say which file.
  if (auto written = write_file_atomically_in_pieces(
          request.target_path, [&](const PieceWriter& write) { return exporter::write_guide_html(in, write); });
      !written) {
    return err("Failed to write HTML at " + request.target_path + ": " + written.error());
  }
  return nullptr;
}

Result<core::Json> export_project_to_markdown(core::Call& call) {
  auto request = TRY(read_export_request(call, false));
  auto source = TRY(load_project_for_export(request.id, call.app(), *request.state, request.library_id));
  const ExportSettings settings = read_export_settings(request, false);
  if (settings.custom_logo_url) fmt::print(stderr, "Exporting MD with custom logo: {}\n", *settings.custom_logo_url);
  // The writer needs the target path before the document is saved, because the images folder goes
  // beside it.
  exporter::MarkdownExportInput in{.source = source, .output_path = request.target_path};
  in.instruction_overrides = request.overrides;
  in.custom_logo_url = settings.custom_logo_url;
  in.annotation_color = settings.branding.annotation_color;
  in.send_event = progress_sender(call.app());
  // A failure while building the text returns here, before the document itself is written.
  auto doc = TRY(exporter::write_guide_markdown(in));
  TRY(write_file_atomically(request.target_path, doc));
  return nullptr;
}

}  // namespace tesmora::commands

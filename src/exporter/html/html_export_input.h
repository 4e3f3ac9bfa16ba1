#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "exporter/export_progress.h"
#include "exporter/export_source.h"
#include "exporter/export_text.h"

namespace tesmora::exporter {

// Everything the HTML writer is handed; `source` is borrowed for the call.
struct HtmlExportInput {
  const ExportSource& source;
  std::string locale = "en";
  std::optional<InstructionOverrides> instruction_overrides;
  std::string annotation_color = "#FFA500";
  std::string title_accent_color = "#39a1df";
  std::string step_number_color = "#39a1df";
  std::string step_number_text_color = "#ffffff";
  std::optional<std::string> custom_logo_url;
  std::optional<std::string> custom_css;
  std::optional<std::string> template_path;  // relative to the storage folder
  float header_height = 0;                   // percent of the page height
  float footer_height = 0;
  // The print form is the page the PDF writer prints: the template as a
  // full-page background and repeated spacer rows instead of strips.
  bool print_form = false;
  // Printed over the template: transparent page, half-transparent cards.
  bool template_background = false;
  // Step pictures as JPEG (see kPrintJpegQuality) instead of PNG: the PDF
  // printer embeds a JPEG as it is, where it would deflate a PNG's pixels
  // anew, which takes most of a long guide's printing time.
  bool jpeg_step_images = false;
  // Step pictures as files in this folder, named in the page beside it,
  // instead of data inside the page: a long guide's page stays small enough
  // to hand to the browser in one message.
  std::optional<std::filesystem::path> picture_folder;
  const BulkProgress* bulk_progress = nullptr;
  EventSender send_event;
};

}  // namespace tesmora::exporter

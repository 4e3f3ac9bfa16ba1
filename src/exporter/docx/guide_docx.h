#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "exporter/docx/document.h"
#include "exporter/export_progress.h"
#include "exporter/export_source.h"
#include "exporter/export_text.h"
#include "util/result.h"

namespace tesmora::exporter {

struct DocxExportInput {
  const ExportSource& source;
  std::filesystem::path output_path;  // used as given
  std::optional<InstructionOverrides> instruction_overrides;
  std::optional<std::string> custom_logo_url;
  std::string annotation_color = "#FFA500";
  std::string title_accent_color = "#39a1df";
  std::string step_number_color = "#39a1df";
  std::string step_number_text_color = "#ffffff";
  std::optional<std::string> template_path;  // relative to the storage folder
  float header_height = 0;                   // percent of the template's height
  float footer_height = 0;
  const BulkProgress* bulk_progress = nullptr;
  EventSender send_event;
};

// The guide as a Word document at the output path, with the Outfit font
// embedded. The package is written beside the output path under a
// temporary name and takes the output's name only when it is whole, so a
// failure leaves no new file and an existing one untouched.
Status write_guide_docx(const DocxExportInput& input);

// The document before packing (the export date is part of the footer).
docx::Document build_guide_document(const DocxExportInput& input, const std::string& export_date);
// The document as a DOCX package, the Outfit font embedded, at the output
// path; write_guide_docx is the two steps.
Status write_docx_package(const docx::Document& document, const std::filesystem::path& output_path);

// A colour of the branding as the document writes it: upper case, without
// its '#'; a text that is not six hex digits gives the slot's default, so
// the document never carries a colour readers refuse.
std::string docx_color(std::string_view color, std::string_view slot_default);

// A template band of w x h pixels drawn across the A4 page width: its height
// in EMU (at least 1) and in twips (rounded up).
struct BandSize {
  uint64_t emu = 0;
  uint64_t twips = 0;
};
BandSize band_size(uint32_t width, uint32_t height);

}  // namespace tesmora::exporter

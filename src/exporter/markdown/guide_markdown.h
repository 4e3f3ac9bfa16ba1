#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "exporter/export_progress.h"
#include "exporter/export_source.h"
#include "exporter/export_text.h"
#include "util/result.h"

namespace tesmora::exporter {

struct MarkdownExportInput {
  const ExportSource& source;
  std::filesystem::path output_path;  // only its folder and stem are used here
  std::optional<InstructionOverrides> instruction_overrides;
  std::optional<std::string> custom_logo_url;
  std::string annotation_color = "#FFA500";
  const BulkProgress* bulk_progress = nullptr;
  EventSender send_event;
};

// The document text; the images folder beside the output path is written
// here (logo copy and one PNG per step screenshot). A screenshot that cannot
// be written fails the export with the file system's text.
Result<std::string> write_guide_markdown(const MarkdownExportInput& input);

// "<stem>_images" (or "guide_images") and its place beside the output file.
struct ImagesFolder {
  std::string name;
  std::filesystem::path path;
};
ImagesFolder markdown_images_folder(const std::filesystem::path& output_path);

}  // namespace tesmora::exporter

#pragma once

// The request of a bulk export and its format token.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/export_preset_types.h"
#include "exporter/export_text.h"
#include "util/result.h"

namespace tesmora::commands {

enum class ExportFormat { Markdown, Html, Pdf, Docx };

// "md"/"markdown", "htm"/"html", "pdf", "docx"/"word" after lower-casing
// the whole text (no trimming); else "Unknown export format: <lowered>. Use
// html, markdown, pdf, or docx.".
Result<ExportFormat> parse_export_format(std::string_view text);
std::string_view export_format_extension(ExportFormat format);

struct BulkExportProjectsRequest {
  std::vector<std::string> project_ids;
  std::string format;
  std::string output_dir;
  std::optional<std::map<std::string, exporter::InstructionOverrides, std::less<>>> instruction_overrides_by_project;
  std::optional<std::string> export_locale;
  std::optional<db::ExportPreset> branding_preset;
  std::optional<std::map<std::string, std::string, std::less<>>> library_ids_by_project;
};

// From a JSON object with camelCase keys (unknown keys ignored, null for an
// optional key is absent) or an array of the seven fields in order. The
// error is the reader's detail ("missing field `format`", ...).
Result<BulkExportProjectsRequest> read_bulk_export_request(const nlohmann::ordered_json& value);

}  // namespace tesmora::commands

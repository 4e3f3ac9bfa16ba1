/*
 * Turns the JSON of a bulk export request into a BulkExportProjectsRequest and format names into
 * ExportFormat values. The request may be an object with named fields or an array with the fields
 * in fixed order; both forms go through read_field, so they share the same type checks. The first
 * problem met ends the reading with an error text.
 */
#include "commands/bulk_export_request.h"

#include <locale.h>
#include <wctype.h>

#include <array>

#include <fmt/format.h>

#include "util/json_type_error.h"

#include "util/text.h"

namespace tesmora::commands {
namespace {

using Json = nlohmann::ordered_json;
constexpr std::string_view kExpected = "struct BulkExportProjectsRequest";

// Every character's lower-case form from the C.UTF-8 locale's case tables,
// so non-ASCII letters are lowered like ASCII ones.
std::string lower_unicode(std::string_view text) {
  // Created once, on first use. If the locale can't be opened the handle is null, and non-ASCII
  // characters then pass through unchanged.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string out;
  for (char32_t c : to_u32(text)) {
    if (c < 0x80) {
      // ASCII is lowered by hand and so works without the locale: "PDF" becomes "pdf", as 'P' is
      // 80 and 'p' is 112.
      append_utf8(out, (c >= U'A' && c <= U'Z') ? c + 32 : c);
    } else {
      append_utf8(out, utf8 ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8)) : c);
    }
  }
  return out;
}

Error invalid_type(const Json& v, std::string_view expected) { return json_type_error(v, expected); }

Result<std::string> text(const Json& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.get<std::string>();
}

Result<std::vector<std::string>> text_list(const Json& v) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<std::string> out;
  for (const Json& item : v) out.push_back(TRY(text(item)));
  return out;
}

Result<std::map<std::string, std::string, std::less<>>> text_map(const Json& v) {
  if (!v.is_object()) return invalid_type(v, "a map");
  std::map<std::string, std::string, std::less<>> out;
  for (const auto& [key, value] : v.items()) out.insert_or_assign(key, TRY(text(value)));
  return out;
}

// The order is part of the input format: it gives the positions in the array form and must match
// kKeys entry by entry. kFieldCount stays last so that it equals the number of fields, 7.
enum Field { kIds, kFormat, kOutputDir, kOverrides, kLocale, kPreset, kLibraries, kFieldCount };
constexpr std::array<std::string_view, kFieldCount> kKeys = {
    "projectIds",   "format",         "outputDir",          "instructionOverridesByProject",
    "exportLocale", "brandingPreset", "libraryIdsByProject"};

// Reads one field, whichever form it came from. Null leaves an optional field unset, while the
// three required ones pass it on to text or text_list, which refuse it.
Status read_field(BulkExportProjectsRequest& r, int field, const Json& v) {
  const bool absent = v.is_null();
  switch (field) {
    case kIds: r.project_ids = TRY(text_list(v)); break;
    case kFormat: r.format = TRY(text(v)); break;
    case kOutputDir: r.output_dir = TRY(text(v)); break;
    case kOverrides:
      if (absent) break;
      if (!v.is_object()) return invalid_type(v, "a map");
      // Set before the loop, so an empty object gives a map that is present but empty, unlike
      // null. Inside it, null for a single guide is refused, since text_map wants an object.
      r.instruction_overrides_by_project.emplace();
      for (const auto& [guide, overrides] : v.items()) {
        auto map = TRY(text_map(overrides));
        (*r.instruction_overrides_by_project)[guide] = exporter::InstructionOverrides(map.begin(), map.end());
      }
      break;
    case kLocale:
      if (!absent) r.export_locale = TRY(text(v));
      break;
    case kPreset:
      if (!absent) r.branding_preset = TRY(db::read_export_preset(v));
      break;
    case kLibraries:
      if (!absent) r.library_ids_by_project = TRY(text_map(v));
      break;
    default: break;
  }
  return {};
}

}  // namespace

Result<ExportFormat> parse_export_format(std::string_view text) {
  const std::string lowered = lower_unicode(text);
  if (lowered == "md" || lowered == "markdown") return ExportFormat::Markdown;
  if (lowered == "htm" || lowered == "html") return ExportFormat::Html;
  if (lowered == "pdf") return ExportFormat::Pdf;
  if (lowered == "docx" || lowered == "word") return ExportFormat::Docx;
  // The message shows the lowered text, so "TXT" is reported as "txt".
  return err(fmt::format("Unknown export format: {}. Use html, markdown, pdf, or docx.", lowered));
}

std::string_view export_format_extension(ExportFormat format) {
  switch (format) {
    case ExportFormat::Markdown: return "md";
    case ExportFormat::Html: return "html";
    case ExportFormat::Pdf: return "pdf";
    case ExportFormat::Docx: return "docx";
  }
  return "";
}

Result<BulkExportProjectsRequest> read_bulk_export_request(const Json& value) {
  BulkExportProjectsRequest r;
  // The array form needs exactly 7 elements, so optional fields must be written as null rather
  // than left off. An array of 6 fails with "invalid length 6".
  if (value.is_array()) {
    if (value.size() < kFieldCount) {
      return err(fmt::format("invalid length {}, expected {} with {} elements", value.size(), kExpected,
                             static_cast<int>(kFieldCount)));
    }
    if (value.size() > kFieldCount) {
      return err(fmt::format("invalid length {}, expected fewer elements in array", value.size()));
    }
    for (int f = 0; f < kFieldCount; ++f) {
      // The required fields refuse null like any other wrong type.
      TRY(read_field(r, f, value[static_cast<std::size_t>(f)]));
    }
    return r;
  }
  if (!value.is_object()) return invalid_type(value, kExpected);
  std::array<bool, kFieldCount> seen{};
  for (const auto& [key, v] : value.items()) {
    for (int f = 0; f < kFieldCount; ++f) {
      // A key that matches no entry is passed over without an error.
      if (key != kKeys[static_cast<std::size_t>(f)]) continue;
      seen[static_cast<std::size_t>(f)] = true;
      TRY(read_field(r, f, v));
    }
  }
  // Runs after all values were read, so a wrong type is reported before a missing field:
  // {"format": 5} complains about the number, not about projectIds. A null optional field needs no
  // entry here.
  for (int f : {kIds, kFormat, kOutputDir}) {
    if (!seen[static_cast<std::size_t>(f)])
      return err(fmt::format("missing field `{}`", kKeys[static_cast<std::size_t>(f)]));
  }
  return r;
}

}  // namespace tesmora::commands

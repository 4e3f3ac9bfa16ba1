/*
 * Writes several guides into one folder, in one format and under one shared progress scale. The
 * command handler checks the request, then run_bulk_export loads all guides, adds up their
 * weights, reads the shared branding and settings, and exports the guides in request order. The
 * exporters get the same progress mark and total, with an offset that tells where the current
 * guide starts. The first error ends the run.
 */
#include "commands/bulk_export.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include <fmt/format.h>

#include "commands/export_docx.h"
#include "commands/export_request.h"
#include "core/library_roots.h"
#include "db/export_branding.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_queries.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "exporter/file_bytes.h"
#include "exporter/html/guide_html.h"
#include "exporter/markdown/guide_markdown.h"
#include "exporter/pdf/guide_pdf.h"
#include "util/atomic_file.h"
#include "util/f32_text.h"
#include "util/file_stem.h"
#include "util/id.h"
#include "util/text.h"

namespace tesmora::commands {
namespace {

namespace fs = std::filesystem;
using exporter::ExportSource;

// A missing map and a missing key give the same empty result, so callers needn't know whether the
// request carried the map at all. The value is copied out.
template <typename Map>
auto entry(const std::optional<Map>& map, std::string_view key) -> std::optional<typename Map::mapped_type> {
  if (!map) return std::nullopt;
  auto it = map->find(key);
  if (it == map->end()) return std::nullopt;
  return it->second;
}

// A setting that can't be read counts as unset, so the export goes on without the custom logo or
// style rather than failing.
std::optional<std::string> setting_or_none(const db::Pool& pool, std::string_view key) {
  auto value = db::read_setting(pool, key);
  if (!value) return std::nullopt;
  return *value;
}

// A guide without steps still weighs 1, so that it takes up a share of the progress.
uint64_t guide_weight(const ExportSource& guide) { return std::max<uint64_t>(guide.steps.size(), 1); }

Result<ExportSource> load_guide(core::App& app, core::AppState& state, const BulkExportProjectsRequest& request,
                                const std::string& id, const fs::path& storage_root) {
  std::optional<std::string> library_id = entry(request.library_ids_by_project, id);
  // The id "local" means the same as no library id. Clearing it here matters three times below:
  // for the pool, for the library root and for confine_step_images, which is set just for guides
  // that come from a library.
  if (library_id == "local") library_id.reset();
  auto pool = TRY(state.pools.resolve_guide_pool(library_id, id));
  auto project = TRY(db::load_project(pool, id));
  if (!project) return err(fmt::format("Guide not found: {}", id));
  ExportSource guide;
  guide.project = std::move(*project);
  guide.steps = TRY(db::load_steps(pool, id));
  guide.library_root = TRY(core::storage_root_for_library(app, library_id, state));
  guide.storage_root = storage_root;
  guide.confine_step_images = library_id.has_value();
  guide.frames = export_frame_cache(app);
  return guide;
}

// What every guide of the bulk export shares.
struct BulkContext {
  core::App& app;
  ExportFormat format;
  std::string locale;
  ExportSettings settings;
  exporter::EventSender send;
};

// Builds the input of the chosen exporter and writes one file. HTML and PDF share the same input,
// and PDF also needs a headless browser. All inputs take the address of `progress`, which belongs
// to the caller's loop pass and so outlives this call.
Status export_guide(const BulkContext& ctx, const ExportSource& guide,
                    const std::optional<exporter::InstructionOverrides>& overrides,
                    const exporter::BulkProgress& progress, const fs::path& output) {
  switch (ctx.format) {
    case ExportFormat::Html:
    case ExportFormat::Pdf: {
      ExportRequest single;
      single.locale = ctx.locale;
      single.overrides = overrides;
      exporter::HtmlExportInput in = html_export_input(guide, single, ctx.settings, ctx.app);
      in.bulk_progress = &progress;
      if (ctx.format == ExportFormat::Pdf) {
        const auto& browsers = ctx.app.services().headless_browser;
        if (!browsers) return err("Failed to launch headless browser: no headless browser is available");
        return exporter::write_guide_pdf(*browsers, in, output);
      }
      // The guide is handed over piece by piece through the callback, so the page needn't be held
      // in memory as one text, unlike the Markdown branch below.
      return write_file_atomically_in_pieces(
          output, [&](const PieceWriter& write) { return exporter::write_guide_html(in, write); });
    }
    case ExportFormat::Markdown: {
      exporter::MarkdownExportInput in{.source = guide, .output_path = output};
      in.instruction_overrides = overrides;
      in.custom_logo_url = ctx.settings.custom_logo_url;
      in.annotation_color = ctx.settings.branding.annotation_color;
      in.send_event = ctx.send;
      in.bulk_progress = &progress;
      auto doc = TRY(exporter::write_guide_markdown(in));
      return write_file_atomically(output, doc);
    }
    case ExportFormat::Docx: {
      exporter::DocxExportInput in = docx_export_input(guide, overrides, ctx.settings, output, ctx.send);
      in.bulk_progress = &progress;
      return exporter::write_guide_docx(in);
    }
  }
  return {};
}

}  // namespace

Result<core::Json> bulk_export_projects(core::Call& call) {
  auto raw = TRY(call.value("req"));
  auto request = read_bulk_export_request(raw);
  // A request of the wrong shape is reported as a bad "req" argument, while the checks further
  // down answer with plain texts.
  if (!request) return call.invalid_arg("req", request.error());
  auto state = TRY(call.state());

  // The ids are checked before anything is looked up with them. An empty list passes this loop and
  // is refused below, after the folder's blank check.
  for (const std::string& id : request->project_ids) TRY(check_identifier(id));
  if (trim_unicode_whitespace(request->output_dir).empty()) return err("Path cannot be empty.");
  if (request->project_ids.empty()) return err("Select at least one guide to export.");
  std::error_code ec;
  if (!fs::is_directory(fs::path(request->output_dir), ec)) {
    return err("The selected output path is not a folder, or it does not exist.");
  }
  TRY(run_bulk_export(call.app(), *state, *request));
  return nullptr;
}

Status run_bulk_export(core::App& app, core::AppState& state, const BulkExportProjectsRequest& request) {
  // A missing or blank locale falls back to "en"; any other is trimmed, so " de " becomes "de".
  std::string locale = "en";
  if (request.export_locale && !trim_unicode_whitespace(*request.export_locale).empty()) {
    locale = trim_unicode_whitespace(*request.export_locale);
  }
  const ExportFormat format = TRY(parse_export_format(request.format));
  const fs::path storage_root = TRY(db::storage_dir(*app.services().folders));

  // Loading everything first means an unknown guide stops the run before a file is written, and it
  // makes the total known before the first progress report. The order follows project_ids, so one
  // index serves both lists below.
  std::vector<ExportSource> guides;
  for (const std::string& id : request.project_ids) {
    guides.push_back(TRY(load_guide(app, state, request, id, storage_root)));
  }
  uint64_t total = 0;
  for (const ExportSource& g : guides) total += guide_weight(g);
  // Keeps the total at 1 or more for an empty list, which the command refuses but a direct caller
  // can pass.
  total = std::max<uint64_t>(total, 1);

  const db::Pool& local = state.pools.local_pool();
  BulkContext ctx{app, format, locale, {}, progress_sender(app)};
  ctx.settings.branding = db::load_export_branding(local, request.branding_preset);
  ctx.settings.custom_logo_url = setting_or_none(local, "custom_logo_url");
  ctx.settings.custom_css = setting_or_none(local, "custom_css");

  std::atomic<uint32_t> mark{0};
  // The sum of the weights of the guides already written. With guides of 3, 0 and 5 steps the
  // total is 9 and the offsets are 0, 3 and 4.
  uint64_t offset = 0;
  UniqueStems stems;
  for (std::size_t i = 0; i < guides.size(); ++i) {
    const ExportSource& guide = guides[i];
    const std::string& id = request.project_ids[i];
    const exporter::BulkProgress progress{&mark, offset, total};
    // One UniqueStems serves the whole run, because guides may share a title and their files land
    // in the same folder.
    const std::string stem = stems.claim(export_file_stem(guide.project.title));
    const fs::path output = fs::path(request.output_dir) / (stem + "." + std::string(export_format_extension(format)));
    TRY(export_guide(ctx, guide, entry(request.instruction_overrides_by_project, id), progress, output));
    offset += guide_weight(guide);
  }
  (void)app.emit(exporter::kBulkExportProgressEvent, f32_json(1.0f));
  return {};
}

}  // namespace tesmora::commands

/*
 * Gathers what a single-guide export needs before its writer runs. Arguments become an
 * ExportRequest, which then leads to the guide with its folders and to the branding and settings.
 * A bad argument or a guide that cannot be loaded stops the export, while unreadable logo or CSS
 * settings and a missing cache folder do not. Exports share the frame caches, which are kept in a
 * static map behind a mutex.
 */
#include "commands/export_request.h"

#include <map>
#include <mutex>

#include "core/library_roots.h"
#include "core/state.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_queries.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "util/id.h"
#include "util/json_type_error.h"
#include "util/text.h"

namespace tesmora::commands {
namespace {

// Absent overrides give an empty optional, whereas an empty object gives a map without entries.
Result<std::optional<exporter::InstructionOverrides>> read_overrides(core::Call& call) {
  constexpr std::string_view key = "instructionOverrides";
  auto object = TRY(call.optional_object(key));
  if (!object) return std::optional<exporter::InstructionOverrides>{};
  exporter::InstructionOverrides map;
  for (const auto& [step_id, text] : object->items()) {
    if (!text.is_string()) {
      // One value that is not a string, as in {"a": 5}, refuses the whole argument instead of
      // dropping that entry.
      return call.invalid_arg(key, json_type_error(text, "a string").message);
    }
    map.emplace(step_id, text.get<std::string>());
  }
  return std::optional<exporter::InstructionOverrides>(std::move(map));
}

Result<std::optional<db::ExportPreset>> read_preset(core::Call& call) {
  constexpr std::string_view key = "brandingPreset";
  auto it = call.args().find(std::string(key));
  if (it == call.args().end() || it->is_null()) return std::optional<db::ExportPreset>{};
  auto preset = db::read_export_preset(*it);
  if (!preset) return call.invalid_arg(key, preset.error());
  return std::optional<db::ExportPreset>(std::move(*preset));
}

std::optional<std::string> setting_or_none(const db::Pool& pool, std::string_view key) {
  auto value = db::read_setting(pool, key);
  if (!value) return std::nullopt;
  // The value read is itself optional, so a setting that was never stored also comes back as none.
  return *value;
}

}  // namespace

Result<ExportRequest> read_export_request(core::Call& call, bool with_locale) {
  ExportRequest r;
  r.id = TRY(call.string("id"));
  r.target_path = TRY(call.string("targetPath"));
  r.overrides = TRY(read_overrides(call));
  std::optional<std::string> locale;
  // When the caller does not want a locale, one that was sent is not even looked at and "en"
  // stays.
  if (with_locale) locale = TRY(call.optional_string("exportLocale"));
  r.preset = TRY(read_preset(call));
  r.library_id = TRY(call.optional_string("libraryId"));
  r.state = TRY(call.state());

  // These checks follow the reading of all arguments, so a value of the wrong type is reported
  // before a malformed id.
  TRY(check_identifier(r.id));
  if (trim_unicode_whitespace(r.target_path).empty()) return err("Path cannot be empty.");
  // From here on, none means the local library; load_project_for_export relies on this when it
  // decides whether to confine step images.
  if (r.library_id == "local") r.library_id.reset();
  // " de " gives "de", while "   " keeps the default.
  if (locale && !trim_unicode_whitespace(*locale).empty()) r.locale = trim_unicode_whitespace(*locale);
  return r;
}

std::shared_ptr<const exporter::FrameCache> export_frame_cache(core::App& app) {
  auto cache = app.services().folders->cache_dir();
  // Without a cache folder the export still goes on, with no frame cache in its source.
  if (!cache.ok()) return nullptr;
  const std::filesystem::path folder = cache.value() / "frames";
  // One per folder for the program's life, so that its count of what the
  // folder holds is shared by every export.
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::shared_ptr<const exporter::FrameCache>> caches;
  // Held until the cache is made, so two exports starting together cannot each create one for the
  // same folder.
  std::lock_guard hold(mutex);
  // The first lookup of a folder inserts a null pointer, which the next line fills.
  auto& kept = caches[folder];
  if (!kept) kept = std::make_shared<const exporter::FrameCache>(folder);
  return kept;
}

Result<exporter::ExportSource> load_project_for_export(std::string_view id, core::App& app, core::AppState& state,
                                                       const std::optional<std::string>& library_id) {
  // The project and its steps are both read from this pool, so they come from the same database.
  auto pool = TRY(state.pools.resolve_guide_pool(library_id, std::string(id)));
  auto project = TRY(db::load_project(pool, id));
  // A successful read may still find nothing; that case becomes an error here.
  if (!project) return err(std::string(db::kProjectNotFound));
  exporter::ExportSource source;
  source.project = std::move(*project);
  source.steps = TRY(db::load_steps(pool, id));
  source.library_root = TRY(core::storage_root_for_library(app, library_id, state));
  source.storage_root = TRY(db::storage_dir(*app.services().folders));
  // True for a guide from a named library, false for a local one.
  source.confine_step_images = library_id.has_value();
  source.frames = export_frame_cache(app);
  return source;
}

ExportSettings read_export_settings(const ExportRequest& request, bool with_css) {
  // Branding, logo and CSS come from this machine's settings even when the guide belongs to a team
  // library.
  const db::Pool& local = request.state->pools.local_pool();
  ExportSettings s;
  s.branding = db::load_export_branding(local, request.preset);
  s.custom_logo_url = setting_or_none(local, "custom_logo_url");
  if (with_css) s.custom_css = setting_or_none(local, "custom_css");
  return s;
}

exporter::EventSender progress_sender(core::App& app) {
  // Holds the app by reference, so the sender must not outlive it.
  return [&app](std::string_view event, const nlohmann::ordered_json& payload) { (void)app.emit(event, payload); };
}

exporter::HtmlExportInput html_export_input(const exporter::ExportSource& source, const ExportRequest& request,
                                            const ExportSettings& settings, core::App& app) {
  exporter::HtmlExportInput in{.source = source};
  in.locale = request.locale;
  in.instruction_overrides = request.overrides;
  in.annotation_color = settings.branding.annotation_color;
  in.title_accent_color = settings.branding.title_accent_color;
  in.step_number_color = settings.branding.step_number_color;
  in.step_number_text_color = settings.branding.step_number_text_color;
  in.custom_logo_url = settings.custom_logo_url;
  in.custom_css = settings.custom_css;
  in.template_path = settings.branding.template_path;
  in.header_height = settings.branding.header_height;
  in.footer_height = settings.branding.footer_height;
  in.send_event = progress_sender(app);
  return in;
}

}  // namespace tesmora::commands

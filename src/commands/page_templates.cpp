/*
 * Stores page templates for export presets as files with fresh UUID names and records their
 * relative paths in the active preset. An upload is checked, then converted or copied, and only
 * after that can the preset bundle change, so a failure on the way leaves the preset as it was.
 * Opening goes the other way: it reads the flat setting, resolves it inside the templates folder
 * and tests name and content before the desktop gets the file.
 */
#include "commands/page_templates.h"

#include <fstream>
#include <system_error>

#include "commands/branding_upload.h"
#include "commands/pdf_template_conversion.h"
#include "core/state.h"
#include "db/branding_paths.h"
#include "db/export_presets.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "util/atomic_file.h"
#include "util/id.h"

namespace tesmora::commands {

namespace fs = std::filesystem;

namespace {

// Must name the same folder as db::preset_templates_dir: files are written there but recorded with
// this prefix, and opening is confined to it.
constexpr std::string_view kTemplatesFolder = "branding/export_preset_templates";
constexpr std::string_view kNoTemplate = "No template found or file does not exist";

// Changes the active preset's template and stores the bundle; the mirror
// then writes the flat keys, pdf_template_path included.
template <typename Change>
Status change_active_preset(const db::Pool& pool, Change change) {
  auto bundle = TRY(db::get_presets_bundle(pool));
  db::ExportPreset* active = nullptr;
  for (auto& p : bundle.presets) {
    if (p.id == bundle.active_preset_id) {
      active = &p;
      break;
    }
  }
  // No preset has the active id; returning here leaves the stored bundle as it was.
  if (!active) return err("Active preset missing.");
  change(*active);
  return db::apply_presets_bundle(pool, bundle);
}

// Returns the path relative to the storage folder. A PDF becomes a PNG of its first page, while
// other types are copied under their lower-cased extension: "Letter.JPG" ends as a UUID plus
// ".jpg". A name without an extension is treated as a PDF.
Result<std::string> store_template(core::Call& call, const std::string& source, const fs::path& storage) {
  std::string ext = lower_case(source_extension(source).value_or("pdf"));
  std::string uuid = new_uuid_v4();
  if (ext == "pdf") {
    std::string relative = std::string(kTemplatesFolder) + "/" + uuid + ".png";
    auto* browser = call.app().services().headless_browser.get();
    if (!browser) return err("Failed to launch browser for conversion: no headless browser");
    std::string png = TRY(render_pdf_first_page(*browser, source));
    TRY(write_file_atomically(db::preset_templates_dir(storage) / (uuid + ".png"), png));
    return relative;
  }
  std::string name = uuid + "." + ext;
  TRY(copy_file_atomically(source, db::preset_templates_dir(storage) / name,
                           {kMaxUploadImageBytes, kUploadImageTooLarge}));
  return std::string(kTemplatesFolder) + "/" + name;
}

// Only image files are handed to the desktop: its associated program for
// other types (scripts, launchers) may run them.
bool is_image_file(const fs::path& file) {
  // The desktop picks the program by the name as much as by the content.
  const std::string ext = lower_case(file.extension().string());
  if (ext != ".png" && ext != ".jpg" && ext != ".jpeg" && ext != ".gif" && ext != ".bmp" && ext != ".webp" &&
      ext != ".svg") {
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string head(64, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to what was really read: a file that cannot be opened gives an empty head and matches no
  // signature.
  head.resize(static_cast<std::size_t>(in.gcount()));
  auto starts = [&](std::string_view magic, std::size_t at = 0) { return head.compare(at, magic.size(), magic) == 0; };
  if (starts("\x89PNG\r\n\x1a\n") || starts("\xFF\xD8\xFF") || starts("GIF87a") || starts("GIF89a") || starts("BM"))
    return true;
  if (starts("RIFF") && starts("WEBP", 8)) return true;
  if (ext == ".svg") {
    // An SVG is text, so a UTF-8 byte order mark (3 bytes) and leading whitespace are skipped
    // before the first tag is compared; after a mark and one newline, the comparison starts at 4.
    std::size_t at = starts("\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && (head[at] == ' ' || head[at] == '\n' || head[at] == '\r' || head[at] == '\t')) ++at;
    return starts("<?xml", at) || starts("<svg", at);
  }
  return false;
}

}  // namespace

Result<core::Json> upload_pdf_template(core::Call& call) {
  auto source = TRY(call.string("sourcePath"));
  auto skip_commit = TRY(call.optional_boolean("skipCommitToSettings")).value_or(false);
  auto state = TRY(call.state());
  TRY(check_upload_source(source));
  auto storage = TRY(db::storage_dir(*call.app().services().folders));
  TRY(db::ensure_preset_templates_dir(storage));
  std::string relative = TRY(store_template(call, source, storage));
  if (skip_commit) return core::Json(relative);
  TRY(change_active_preset(state->pools.local_pool(), [&](db::ExportPreset& p) { p.pdf_template_path = relative; }));
  return core::Json(relative);
}

Result<core::Json> remove_pdf_template(core::Call& call) {
  auto state = TRY(call.state());
  TRY(change_active_preset(state->pools.local_pool(), [](db::ExportPreset& p) {
    // The header and footer heights go back to zero with the path; the image file itself is not
    // deleted here.
    p.pdf_template_path.clear();
    p.template_header_height = 0.0;
    p.template_footer_height = 0.0;
  }));
  return core::Json(nullptr);
}

Result<core::Json> open_pdf_template(core::Call& call) {
  auto state = TRY(call.state());
  auto stored = db::read_setting(state->pools.local_pool(), db::kPdfTemplatePathKey);
  // A failed read, a missing key and an empty value all give the same answer.
  if (!stored || !stored.value() || stored.value()->empty()) return err(std::string(kNoTemplate));
  auto storage = TRY(db::storage_dir(*call.app().services().folders));
  // The key may hold a preset's path from another machine: only a file of
  // the templates folder is ever opened.
  auto file = db::resolve_branding_file(storage, **stored, kTemplatesFolder);
  std::error_code ec;
  if (!file || !fs::is_regular_file(*file, ec) || !is_image_file(*file)) return err(std::string(kNoTemplate));
  TRY(call.app().services().opener->open_image(*file));
  return core::Json(nullptr);
}

}  // namespace tesmora::commands

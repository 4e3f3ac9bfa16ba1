/*
 * Writes the template PNG carried in the program into the storage folder, creating the folders on
 * the way. An image already present ends the work early, so a repeated call writes nothing.
 */
#include "db/default_template_image.h"

#include <span>
#include <system_error>

#include "db/preset_rules.h"
#include "util/atomic_file.h"
#include "util/create_folders.h"
#include "util/embedded.h"

namespace tesmora::db::embedded {
std::span<const tesmora::EmbeddedFile> default_template_files();
}

namespace tesmora::db {

namespace fs = std::filesystem;

std::string_view default_template_png() { return embedded::default_template_files().front().bytes(); }

Status ensure_default_template_image(const fs::path& storage) {
  fs::path target = storage;
  std::string_view rel = kBuiltinTemplatePath;
  // For "a/b.png" this appends "a", then "b.png"; the last segment has no slash, so `rel` becomes
  // empty and the loop ends.
  while (!rel.empty()) {
    auto slash = rel.find('/');
    target /= std::string(rel.substr(0, slash));
    rel = slash == std::string_view::npos ? std::string_view() : rel.substr(slash + 1);
  }
  TRY(create_folders(target.parent_path()));
  std::error_code ec;
  // A check that fails also counts as absent, so the write below is still tried and its error is
  // the one returned.
  if (fs::is_regular_file(target, ec)) return {};
  // Written under a temporary name first: a half-written image would
  // otherwise count as present on every later start.
  if (auto written = write_file_atomically(target, default_template_png()); !written) {
    return err("Cannot write " + target.string() + ": " + written.error());
  }
  return {};
}

}  // namespace tesmora::db

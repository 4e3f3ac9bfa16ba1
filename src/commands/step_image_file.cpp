/*
 * Turns a step's stored image path into a file under the root in three stages: the text is split,
 * its parts are compared with the one accepted form, and the resulting place is checked on disk.
 */
#include "commands/step_image_file.h"

#include <vector>

#include "exporter/confined_path.h"
#include "util/id.h"

namespace tesmora::commands {
namespace {

namespace fs = std::filesystem;

std::vector<std::string_view> split_on_slash(std::string_view path) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t slash = path.find('/', start);
    // Without a further slash the count is larger than the rest, and substr cuts it to the end.
    // Empty parts are kept: "a//b" gives "a", "" and "b", so a doubled slash changes the count and
    // is refused.
    parts.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

bool has_own_form(const db::Step& step, const std::vector<std::string_view>& parts) {
  // The count is tested first, since the indexes after it need four parts.
  return parts.size() == 4 && parts[0] == "projects" && parts[1] == step.project_id && parts[2] == "images" &&
         is_safe_path_component(parts[1]) && is_safe_path_component(parts[3]);
}

}  // namespace

Result<fs::path> step_image_file(const fs::path& root, const db::Step& step) {
  if (step.image_path == db::models::kNoImage) return err(std::string(kNoScreenshot));
  const auto parts = split_on_slash(step.image_path);
  if (!has_own_form(step, parts)) return err(std::string(kUnsafeImagePath));
  const fs::path relative = fs::path("projects") / std::string(parts[1]) / "images" / std::string(parts[3]);
  if (!exporter::resolves_as_spelled(root, relative)) return err(std::string(kUnsafeImagePath));
  return root / relative;
}

}  // namespace tesmora::commands

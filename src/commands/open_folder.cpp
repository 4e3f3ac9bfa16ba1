#include "commands/open_folder.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/app.h"
#include "util/text.h"

namespace tesmora::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPathDoesNotExist = "Path does not exist";
constexpr std::string_view kNoParent = "Could not get parent directory";

bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::status(p, ec));
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(p, ec));
}

// The path without its last component; none for an empty path or a root.
// A single relative name has the empty path as its parent.
std::optional<fs::path> parent_of(fs::path p) {
  std::string text = p.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  p = text;
  if (p.empty() || (p.has_root_path() && !p.has_relative_path())) return std::nullopt;
  return p.parent_path();
}

}  // namespace

Status show_path_in_file_manager(platform::Opener& opener, std::string_view path) {
  const fs::path p(std::string(trim_unicode_whitespace(path)));
  if (!path_exists(p)) {
    auto parent = parent_of(p);
    if (!parent || !path_exists(*parent)) return err(std::string(kPathDoesNotExist));
    return opener.open_folder(*parent);
  }
  if (is_file(p) && !parent_of(p)) return err(std::string(kNoParent));
  // Tested again right before the start: what is a file now is shown
  // selected, anything else is opened as a folder.
  if (is_file(p)) return opener.reveal_file(p);
  return opener.open_folder(p);
}

Result<core::Json> open_folder(core::Call& call) {
  auto path = TRY(call.string("path"));
  TRY(show_path_in_file_manager(*call.app().services().opener, path));
  return nullptr;
}

}  // namespace tesmora::commands

#include "db/guide_removal.h"

#include <string>
#include <system_error>
#include <vector>

#include "util/id.h"

namespace tesmora::db {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRemovalPrefix = ".deleted-";
constexpr std::size_t kUuidLength = 36;

bool exists_as_entry(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The guide id in ".deleted-<id>-<uuid>", or nullopt for any other name.
std::optional<std::string> removed_guide_id(std::string_view name) {
  if (!name.starts_with(kRemovalPrefix)) return std::nullopt;
  name.remove_prefix(kRemovalPrefix.size());
  if (name.size() < kUuidLength + 2 || name[name.size() - kUuidLength - 1] != '-') return std::nullopt;
  std::string id(name.substr(0, name.size() - kUuidLength - 1));
  if (!is_safe_path_component(id)) return std::nullopt;
  return id;
}

}  // namespace

bool is_work_folder_name(std::string_view name) { return name.starts_with("."); }

Result<std::optional<fs::path>> take_guide_folder_away(const fs::path& root, std::string_view id) {
  if (!is_safe_path_component(id)) return err("Invalid identifier format.");
  const fs::path folder = root / "projects" / std::string(id);
  if (!exists_as_entry(folder)) return std::optional<fs::path>();
  const fs::path taken = root / "projects" / (std::string(kRemovalPrefix) + std::string(id) + "-" + new_uuid_v4());
  std::error_code ec;
  fs::rename(folder, taken, ec);
  if (ec) return err("Could not remove the guide's folder " + folder.string() + ": " + ec.message());
  return std::optional<fs::path>(taken);
}

void remove_taken_folder(const fs::path& taken) {
  std::error_code ec;
  fs::remove_all(taken, ec);
}

void give_guide_folder_back(const fs::path& taken, const fs::path& root, std::string_view id) {
  std::error_code ec;
  fs::rename(taken, root / "projects" / std::string(id), ec);
}

void finish_guide_removals(const fs::path& root, const std::function<Status(std::string_view id)>& forget) {
  std::error_code ec;
  fs::directory_iterator it(root / "projects", ec);
  if (ec) return;
  std::vector<std::pair<fs::path, std::string>> found;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (auto id = removed_guide_id(it->path().filename().string())) found.emplace_back(it->path(), *id);
  }
  for (const auto& [folder, id] : found) {
    if (forget(id)) remove_taken_folder(folder);
  }
}

}  // namespace tesmora::db

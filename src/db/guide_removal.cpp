/*
 * Moves guide folders out of and into root/projects by rename, under dotted names that carry the
 * guide id and a fresh UUID. After an interruption the two finish functions read the id back from
 * those names and settle each folder by asking a callback about the guide's rows.
 * give_guide_folder_back and place_arrived_folder expect an id that has already passed the folder
 * name check.
 */
#include "db/guide_removal.h"

#include <string>
#include <system_error>
#include <vector>

#include "util/id.h"

namespace tesmora::db {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRemovalPrefix = ".deleted-";
constexpr std::string_view kArrivalPrefix = ".arriving-";
constexpr std::size_t kUuidLength = 36;

// The link itself is looked at, not its target, so a dangling link still counts as an entry.
bool exists_as_entry(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The guide id in "<prefix><id>-<uuid>", or nullopt for any other name.
std::optional<std::string> guide_id_in(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  // The id may contain dashes, so it is cut from the end: "g-1-" plus 36 characters gives "g-1".
  // The shortest match is one id character, the dash and the UUID, hence the 2.
  if (name.size() < kUuidLength + 2 || name[name.size() - kUuidLength - 1] != '-') return std::nullopt;
  std::string id(name.substr(0, name.size() - kUuidLength - 1));
  if (!is_safe_path_component(id)) return std::nullopt;
  return id;
}

// The folders under root/projects named "<prefix><id>-<uuid>", with the id.
std::vector<std::pair<fs::path, std::string>> work_folders(const fs::path& root, std::string_view prefix) {
  // The list is complete before a caller renames or deletes anything, as changing a directory
  // during iteration makes it unspecified what the iterator still sees. A missing projects folder
  // gives an empty list.
  std::vector<std::pair<fs::path, std::string>> found;
  std::error_code ec;
  fs::directory_iterator it(root / "projects", ec);
  if (ec) return found;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (auto id = guide_id_in(it->path().filename().string(), prefix)) found.emplace_back(it->path(), *id);
  }
  return found;
}

}  // namespace

bool is_work_folder_name(std::string_view name) { return name.starts_with("."); }

Result<std::optional<fs::path>> take_guide_folder_away(const fs::path& root, std::string_view id) {
  if (!is_safe_path_component(id)) return err("Invalid identifier format.");
  const fs::path folder = root / "projects" / std::string(id);
  if (!exists_as_entry(folder)) return std::optional<fs::path>();
  // The UUID keeps this name free even if an earlier removal of the same id left its folder
  // behind.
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
  for (const auto& [folder, id] : work_folders(root, kRemovalPrefix)) {
    // The folder goes last: while it exists, a later run can still find the id and try the rows
    // again.
    if (forget(id)) remove_taken_folder(folder);
  }
}

Result<fs::path> arrival_folder(const fs::path& root, std::string_view id) {
  if (!is_safe_path_component(id)) return err("Invalid identifier format.");
  return root / "projects" / (std::string(kArrivalPrefix) + std::string(id) + "-" + new_uuid_v4());
}

Status place_arrived_folder(const fs::path& arriving, const fs::path& root, std::string_view id) {
  // A guide without screenshots brought no folder.
  if (!exists_as_entry(arriving)) return {};
  const fs::path folder = root / "projects" / std::string(id);
  std::error_code ec;
  // A rename onto an empty folder would succeed: the place must be free.
  if (exists_as_entry(folder)) return err("The guide's folder " + folder.string() + " is already there");
  fs::rename(arriving, folder, ec);
  if (ec) return err("Could not put the guide's folder in place at " + folder.string() + ": " + ec.message());
  return {};
}

void finish_guide_arrivals(const fs::path& root, const std::function<bool(std::string_view id)>& has_rows) {
  for (const auto& [folder, id] : work_folders(root, kArrivalPrefix)) {
    // The rows are asked for first, so a folder whose guide was never committed is not put in
    // place.
    if (has_rows(id) && place_arrived_folder(folder, root, id)) continue;
    remove_taken_folder(folder);
  }
}

}  // namespace tesmora::db

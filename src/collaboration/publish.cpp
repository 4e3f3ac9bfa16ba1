#include "collaboration/publish.h"

#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <string>
#include <system_error>

#include "collaboration/folder_retry.h"
#include "collaboration/path_match.h"
#include "db/guide_removal.h"
#include "util/hash.h"
#include "util/id.h"
#include "util/step_hook.h"
#include "util/text.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPublishPrefix = ".publish-";
constexpr std::string_view kTrashPrefix = ".trash-";
constexpr std::size_t kUuidTextSize = 36;

bool is_staging_name(std::string_view name) { return name.size() > 8 && name.starts_with(kPublishPrefix); }
bool is_trash_name(std::string_view name) { return name.size() >= 7 && name.starts_with(kTrashPrefix); }

fs::path staging_path(const fs::path& projects, std::string_view id) {
  return projects / (std::string(kPublishPrefix) + std::string(id) + "-" + new_uuid_v4());
}

fs::path trash_path(const fs::path& projects, std::string_view id) {
  return projects / (std::string(kTrashPrefix) + std::string(id) + "-" + new_uuid_v4());
}

// The entries of projects/ in listing order; fails when it cannot be listed.
Result<std::vector<fs::path>> list_entries(const fs::path& projects) {
  std::error_code ec;
  fs::directory_iterator it(projects, ec);
  if (ec) return err(ec.message());
  std::vector<fs::path> out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) out.push_back(it->path());
  return out;
}

// One staging folder of the recovery pass.
void recover_staging(const fs::path& team_folder, const fs::path& projects, const fs::path& staging) {
  auto file = read_project_file(staging);
  // A staging folder naming no proper guide id cannot be put in place.
  if (!file.ok() || !is_uuid_text(file.value().project.id)) {
    (void)remove_dir_with_retry(staging);
    return;
  }
  const std::string id = file.value().project.id;
  const fs::path canonical = projects / id;
  if (!entry_exists(staging / "project.json")) {
    (void)remove_dir_with_retry(staging);
    return;
  }
  if (!entry_exists(canonical)) {
    (void)rename_with_retry(staging, canonical);
    return;
  }
  auto again = read_project_file(staging);
  if (!again.ok()) {
    (void)remove_dir_with_retry(staging);
    return;
  }
  const int32_t staged = again.value().project.collaboration_version;
  const auto live = shared_project_version(team_folder, id);
  if (live && staged <= *live) {
    (void)remove_dir_with_retry(staging);
    return;
  }
  const fs::path trash = trash_path(projects, id);
  if (!rename_with_retry(canonical, trash)) {
    (void)remove_dir_with_retry(staging);
    return;
  }
  if (rename_with_retry(staging, canonical)) {
    (void)remove_dir_with_retry(trash);
    return;
  }
  std::error_code ec;
  fs::rename(trash, canonical, ec);
  (void)remove_dir_with_retry(staging);
}

}  // namespace

Status publish_project_folder(const fs::path& team_folder, std::string_view guide_id, const ProjectExportData& data) {
  if (!is_uuid_text(guide_id)) return err(std::string(kInvalidIdentifier));
  if (!metadata_readable(team_folder)) {
    return err("Team folder does not exist: " + team_folder.string() + ". It may have been moved or disconnected.");
  }
  const fs::path projects = projects_dir(team_folder);
  TRY(create_dirs_with_retry(projects));
  const fs::path canonical = projects / std::string(guide_id);
  const fs::path source = has_project_file(canonical) ? canonical : find_project_dir(team_folder, guide_id);
  const fs::path staging = staging_path(projects, guide_id);

  if (has_project_file(source)) {
    TRY(copy_dir_recursive(source, staging));
  } else {
    TRY(create_images_dir_with_retry(staging));
  }
  reach_step("publish copied");
  TRY(write_project_json_with_retry(staging, project_export_to_pretty_json(data)));
  reach_step("publish staged");

  std::optional<fs::path> set_aside;
  fs::path aside_from;
  const bool first_publish = !entry_exists(canonical) && source == canonical;
  if (!first_publish) {
    aside_from = entry_exists(canonical) ? canonical : source;
    if (entry_exists(aside_from)) {
      const fs::path trash = trash_path(projects, guide_id);
      TRY(rename_with_retry(aside_from, trash));
      set_aside = trash;
    }
  }
  reach_step("publish set aside");

  if (auto swapped = rename_with_retry(staging, canonical); !swapped) {
    if (set_aside && !entry_exists(canonical) && entry_exists(*set_aside)) {
      std::error_code ec;
      fs::rename(*set_aside, aside_from, ec);
    }
    return swapped;
  }
  reach_step("publish swapped");
  if (set_aside) (void)remove_dir_with_retry(*set_aside);
  reach_step("publish trash deleted");
  remove_publish_leftovers(team_folder, guide_id);
  return {};
}

Status recover_interrupted_publishes(const fs::path& team_folder) {
  const fs::path projects = projects_dir(team_folder);
  if (!metadata_readable(projects)) return {};
  const auto entries = TRY(list_entries(projects));
  for (const fs::path& entry : entries) {
    if (is_staging_name(lossy_name(entry)) && is_real_dir(entry)) recover_staging(team_folder, projects, entry);
  }

  // Guides deleted by a run that ended before their folders were gone; the
  // caches drop them at their next listing.
  db::finish_guide_removals(team_folder, [](std::string_view) { return Status{}; });

  auto again = list_entries(projects);
  if (!again.ok()) return {};
  std::set<std::string> guides;
  for (const fs::path& entry : again.value()) {
    const std::string name = entry.filename().string();
    if (!is_real_dir(entry) || !is_valid_utf8(name)) continue;
    if (db::is_work_folder_name(name)) continue;
    auto id = project_id_of_folder(entry, name);
    // Leftovers are found by id as a substring: only a proper id may be used.
    if (id && is_uuid_text(*id) && entry == projects / *id) guides.insert(*id);
  }
  // One pass over the listing: asking per guide would list the folder once
  // per guide. What this program leaves is named by the guide's id right
  // after the prefix.
  for (const fs::path& entry : again.value()) {
    const std::string name = lossy_name(entry);
    const std::size_t prefix = is_staging_name(name) ? kPublishPrefix.size()
                               : is_trash_name(name) ? kTrashPrefix.size()
                                                     : 0;
    if (prefix == 0 || name.size() < prefix + kUuidTextSize) continue;
    if (guides.contains(name.substr(prefix, kUuidTextSize))) (void)remove_dir_with_retry(entry);
  }
  return {};
}

bool publish_in_progress(const fs::path& team_folder, std::string_view guide_id) {
  if (guide_id.empty()) return false;
  auto entries = list_entries(projects_dir(team_folder));
  if (!entries.ok()) return false;
  for (const fs::path& entry : entries.value()) {
    const std::string name = lossy_name(entry);
    if (is_staging_name(name) && names_guide(name, guide_id)) return true;
  }
  return false;
}

void remove_publish_leftovers(const fs::path& team_folder, std::string_view guide_id) {
  if (guide_id.empty()) return;
  auto entries = list_entries(projects_dir(team_folder));
  if (!entries.ok()) return;
  for (const fs::path& entry : entries.value()) {
    const std::string name = lossy_name(entry);
    if ((is_staging_name(name) || is_trash_name(name)) && names_guide(name, guide_id)) {
      (void)remove_dir_with_retry(entry);
    }
  }
}

namespace {

// A UUID made from a name, the same on every machine, so that two machines
// adopting one copy make one guide.
std::string uuid_from_name(std::string_view name) {
  std::string hex = sha256_hex(name).substr(0, 32);
  hex[12] = '4';
  hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12);
}

// " (Dirk's conflicted copy)" from the folder name, or "(conflicted copy)".
std::string copy_label(std::string_view folder_name, std::string_view guide_id) {
  std::string rest(folder_name);
  if (auto at = rest.find(guide_id); at != std::string::npos) rest.erase(at, guide_id.size());
  const auto keep = rest.find_first_not_of(" -_.");
  rest = keep == std::string::npos ? "" : rest.substr(keep);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '.')) rest.pop_back();
  if (rest.empty()) return "(conflicted copy)";
  if (rest.front() == '(' && rest.back() == ')') return rest;
  return "(" + rest + ")";
}

bool pictures_arrived(const fs::path& copy, const ProjectExportData& data) {
  const std::string prefix = "projects/" + data.project.id + "/images/";
  for (const db::Step& step : data.steps) {
    if (!step.image_path.starts_with(prefix)) continue;
    const std::string name = step.image_path.substr(prefix.size());
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") continue;
    if (!entry_exists(copy / "images" / name)) return false;
  }
  return true;
}

bool adopt_copy(const fs::path& projects, const fs::path& copy, ProjectExportData data) {
  const std::string old_id = data.project.id;
  const std::string folder_name = copy.filename().string();
  const std::string new_id = uuid_from_name(old_id + "/" + folder_name);
  const fs::path target = projects / new_id;
  // Adopted before, and the copy is what an interruption left.
  if (has_project_file(target)) return remove_dir_with_retry(copy).ok();
  if (!pictures_arrived(copy, data)) return false;
  give_guide_new_id(data, new_id, [&](const std::string& old) { return uuid_from_name(new_id + "/" + old); });
  data.project.title += " " + copy_label(folder_name, old_id);
  data.project.lock_machine_id.reset();
  data.project.lock_display_name.reset();
  data.project.lock_expires_at.reset();
  const fs::path staging = staging_path(projects, new_id);
  auto staged = [&]() -> Status {
    TRY(copy_dir_recursive(copy, staging));
    TRY(write_project_json_with_retry(staging, project_export_to_pretty_json(data)));
    return rename_with_retry(staging, target);
  }();
  if (!staged) {
    (void)remove_dir_with_retry(staging);
    std::fprintf(stderr, "Could not keep the conflict copy %s as a guide of its own: %s\n", copy.c_str(),
                 staged.error().c_str());
    return false;
  }
  (void)remove_dir_with_retry(copy);
  return true;
}

}  // namespace

int adopt_conflict_copies(const fs::path& team_folder) {
  const fs::path projects = projects_dir(team_folder);
  auto entries = list_entries(projects);
  if (!entries.ok()) return 0;
  int adopted = 0;
  for (const fs::path& entry : entries.value()) {
    const std::string name = entry.filename().string();
    if (!is_valid_utf8(name) || name.starts_with(".") || is_uuid_text(name) || !is_real_dir(entry)) continue;
    auto file = read_project_file(entry);
    if (!file.ok()) continue;
    const std::string id = file.value().project.id;
    if (!is_uuid_text(id) || !names_guide(name, id) || !has_project_file(projects / id)) continue;
    if (adopt_copy(projects, entry, file.value())) ++adopted;
  }
  return adopted;
}

}  // namespace tesmora::collaboration

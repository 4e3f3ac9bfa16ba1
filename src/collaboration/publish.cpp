/*
 * Assembles a guide's folder in a hidden staging folder inside projects/ and then renames it into
 * place, with the old folder kept under a trash name until the swap has worked. Publishing,
 * recovery and the adoption of conflict copies share this staging scheme, and the ids inside the
 * folder names tie leftovers to their guides. Recovery settles staging folders first and sweeps
 * remaining leftovers afterwards, because a trash folder may be dropped only once its guide has a
 * live folder. Adoption derives ids from the copy's name and bytes, so repeating it on another
 * machine arrives at the same guide.
 */
#include "collaboration/publish.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <system_error>

#include "collaboration/folder_retry.h"
#include "collaboration/path_match.h"
#include "db/guide_removal.h"
#include "util/atomic_file.h"
#include "util/hash.h"
#include "util/id.h"
#include "util/picture_caps.h"
#include "util/step_hook.h"
#include "util/text.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;

// Both prefixes start with a dot, and the conflict copy functions below pass over dotted names, so
// a staging or trash folder is not taken for a copy of a guide.
constexpr std::string_view kPublishPrefix = ".publish-";
constexpr std::string_view kTrashPrefix = ".trash-";
// 32 hex digits and 4 hyphens. The sweep in recover_interrupted_publishes cuts the guide id out of
// a folder name by this length.
constexpr std::size_t kUuidTextSize = 36;

bool is_staging_name(std::string_view name) { return name.size() > 8 && name.starts_with(kPublishPrefix); }
bool is_trash_name(std::string_view name) { return name.size() >= 7 && name.starts_with(kTrashPrefix); }

// The id must follow the prefix directly, since the recovery sweep reads it from that position;
// the fresh UUID at the end keeps two runs for one guide from sharing a folder. Staging lies in
// projects/ itself, so putting it in place is a rename within one directory.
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
  // The guide is identified by the project file inside, not by the staging folder's name.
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
  // With nothing under the guide's own name, as when a run ended between its two renames, there is
  // no version to compare and the staged folder takes the place.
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
  // Only a strictly newer staged version wins. A publish that stopped after copying still holds
  // the old project file: staged 7 against live 7 is deleted, while staged 8 goes on to the swap.
  // When no live version can be read, the staged folder goes in too.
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
  // The second rename failed, so the old folder returns to its name before staging is deleted.
  // Should that fail as well, the trash folder remains, and the sweep keeps it as long as the
  // guide has no live folder.
  std::error_code ec;
  fs::rename(trash, canonical, ec);
  (void)remove_dir_with_retry(staging);
}

}  // namespace

// The steps run in a fixed order: copy the present folder, write the new project file over the
// copy, set the old folder aside, rename staging into place, delete the old folder. Up to the
// set-aside the live folder is untouched, so an earlier error leaves readers with the previous
// version.
Status publish_project_folder(const fs::path& team_folder, std::string_view guide_id, const ProjectExportData& data) {
  if (!is_uuid_text(guide_id)) return err(std::string(kInvalidIdentifier));
  // Must come before the directories are created, or a team folder that is away would be made anew
  // as an empty one at the same path.
  if (!metadata_readable(team_folder)) return team_folder_missing(team_folder);
  const fs::path projects = projects_dir(team_folder);
  TRY(create_dirs_with_retry(projects));
  const fs::path canonical = projects / std::string(guide_id);
  // When projects/<id> has no project file, the images come from the duplicate folder that
  // find_project_dir picks. It answers projects/<id> again if there is none, and the guide then
  // starts with an empty images folder.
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
  // True only when neither the guide's own folder nor a duplicate exists. If just a duplicate
  // exists, it is the one set aside, so it does not stay beside the published folder as a second
  // version. If projects/<id> exists without a project file, that folder is set aside and the
  // duplicate stays.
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
    // The old folder goes back to the name it came from, which may be a duplicate's, and only
    // while nothing stands at the guide's own path. The rename uses its own error code so that the
    // caller still gets the error of the swap. Staging is left for recover_interrupted_publishes
    // to weigh against the live version.
    if (set_aside && !entry_exists(canonical) && entry_exists(*set_aside)) {
      std::error_code ec;
      fs::rename(*set_aside, aside_from, ec);
    }
    return swapped;
  }
  reach_step("publish swapped");
  // The new version is already live, so a failed deletion does not fail the publish. The call to
  // remove_publish_leftovers below tries the folder again, together with what earlier runs left.
  if (set_aside) (void)remove_dir_with_retry(*set_aside);
  reach_step("publish trash deleted");
  remove_publish_leftovers(team_folder, guide_id);
  return {};
}

// Three passes: settle the staging folders, finish interrupted guide removals, then sweep
// leftovers of guides that have a live folder. A missing projects/ means there is nothing to
// recover and counts as success.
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

  // Listed afresh because the passes above rename and delete folders. A failure here only puts off
  // the sweep, so it is not reported.
  auto again = list_entries(projects);
  if (!again.ok()) return {};
  std::set<std::string> guides;
  for (const fs::path& entry : again.value()) {
    const std::string name = entry.filename().string();
    if (!is_real_dir(entry) || !is_valid_utf8(name)) continue;
    if (db::is_work_folder_name(name)) continue;
    // A guide counts only if its folder bears exactly its id. Trash without such a folder may be
    // the last copy of the guide, so its id stays out of the set and the sweep leaves it alone.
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
    // For trash the name needs at least 7 + 36 = 43 characters, for staging 9 + 36 = 45; anything
    // shorter cannot hold a whole id after the prefix.
    if (prefix == 0 || name.size() < prefix + kUuidTextSize) continue;
    if (guides.contains(name.substr(prefix, kUuidTextSize))) (void)remove_dir_with_retry(entry);
  }
  return {};
}

// An empty id or a projects folder that cannot be listed answers false, so false does not prove
// that no publish is running.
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
  // An empty id names no guide, so nothing may be deleted on its behalf.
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
// adopting one copy make one guide. The name holds the copy's digest: a
// later copy under the same name (the same client, another meeting) is
// another guide.
std::string uuid_from_name(std::string_view name) {
  // The first 32 hex digits of the hash are cut 8-4-4-4-12. Digit 12 is set to the version 4 and
  // digit 16 to one of 8, 9, a, b, the variant, so the result has the form of a random UUID: a 7
  // at digit 16 gives 7 & 3 = 3 and becomes b. Changing any of this would give copies already
  // adopted a second guide under another id.
  std::string hex = sha256_hex(name).substr(0, 32);
  hex[12] = '4';
  hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The label of a copy: what its name holds besides the guide id (a folder)
// or "project" (a file), trimmed; "(conflicted copy …)" where the client's
// own words do not say so.
std::string copy_label(std::string rest) {
  // Separators go from both ends first. From "project (1).json" the rest " (1)" becomes "(1)",
  // loses its parentheses and ends as "(conflicted copy 1)".
  const auto keep = rest.find_first_not_of(" -_.");
  rest = keep == std::string::npos ? "" : rest.substr(keep);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '.' || rest.back() == '-' || rest.back() == '_')) {
    rest.pop_back();
  }
  if (rest.empty()) return "(conflicted copy)";
  if (rest.front() == '(' && rest.back() == ')') rest = rest.substr(1, rest.size() - 2);
  if (lower(rest).find("conflicted copy") != std::string::npos) return "(" + rest + ")";
  // The order matters, as the first marker found is the only one cut: "conflict" ahead of
  // "conflicted" would leave "ed" behind, and "conflict-" ahead of "sync-conflict-" would leave
  // "sync-". So "sync-conflict-20261217-101500-DIRK123" gives "(conflicted copy
  // 20261217-101500-DIRK123)".
  for (std::string_view marker : {"sync-conflict-", "conflicted-copy-", "conflict-", "conflicted", "conflict"}) {
    const std::string low = lower(rest);
    if (auto at = low.find(marker); at != std::string::npos) {
      rest.erase(at, marker.size());
      const auto first = rest.find_first_not_of(" -_.");
      rest = first == std::string::npos ? "" : rest.substr(first);
      break;
    }
  }
  return rest.empty() ? "(conflicted copy)" : "(conflicted copy " + rest + ")";
}

std::string folder_copy_label(std::string_view folder_name, std::string_view guide_id) {
  std::string rest(folder_name);
  if (auto at = rest.find(guide_id); at != std::string::npos) rest.erase(at, guide_id.size());
  return copy_label(std::move(rest));
}

// The part of a conflict copy's file name that names the copy.
std::string file_copy_label(std::string_view file_name) {
  std::string rest(file_name);
  if (rest.starts_with("project.json")) {
    rest.erase(0, std::string_view("project.json").size());
  } else {
    rest.erase(0, std::string_view("project").size());
    rest.erase(rest.size() - std::string_view(".json").size());
  }
  return copy_label(std::move(rest));
}

// The screenshots a guide's steps name inside its own images folder.
std::vector<std::string> picture_names(const ProjectExportData& data) {
  std::vector<std::string> out;
  const std::string prefix = "projects/" + data.project.id + "/images/";
  for (const db::Step& step : data.steps) {
    // Steps without a picture in this guide's folder are passed over and so do not hold up an
    // adoption. Names with a slash, "." and ".." are dropped because callers append the name to an
    // images path, which must not lead elsewhere.
    if (!step.image_path.starts_with(prefix)) continue;
    const std::string name = step.image_path.substr(prefix.size());
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") continue;
    out.push_back(name);
  }
  return out;
}

// Looks only for the entries, not their contents. A guide whose steps name no pictures passes at
// once.
bool pictures_arrived(const fs::path& folder, const ProjectExportData& data) {
  for (const std::string& name : picture_names(data)) {
    if (!entry_exists(folder / "images" / name)) return false;
  }
  return true;
}

// The copy under its new id, titled after the copy, without lock fields.
ProjectExportData as_own_guide(ProjectExportData data, const std::string& new_id, const std::string& label) {
  // Step ids are derived from the new guide id and the old step id, so machines adopting the same
  // copy agree on the steps too, and two copies of one guide get different step ids.
  give_guide_new_id(data, new_id, [&](const std::string& old) { return uuid_from_name(new_id + "/" + old); });
  data.project.title += " " + label;
  data.project.lock_machine_id.reset();
  data.project.lock_display_name.reset();
  data.project.lock_expires_at.reset();
  return data;
}

// Puts the adopted guide in place through a staging folder: `fill` copies
// its pictures into the staging folder, then its project file is written.
Status place_adopted(const fs::path& projects, const std::string& new_id, const ProjectExportData& data,
                     const std::function<Status(const fs::path& staging)>& fill) {
  const fs::path staging = staging_path(projects, new_id);
  // The project file is written after `fill`, which may have brought along the copy's own
  // project.json with the old id. The rename comes last, so the guide appears under its id
  // complete. An error at any step ends the lambda, and the staging folder is then deleted.
  Status staged = [&]() -> Status {
    TRY(fill(staging));
    TRY(create_images_dir_with_retry(staging));
    TRY(write_project_json_with_retry(staging, project_export_to_pretty_json(data)));
    return rename_with_retry(staging, projects / new_id);
  }();
  if (!staged) (void)remove_dir_with_retry(staging);
  return staged;
}

std::optional<AdoptedCopy> adopt_folder_copy(const fs::path& projects, const fs::path& copy, ProjectExportData data,
                                             const std::string& digest) {
  const std::string old_id = data.project.id;
  const std::string folder_name = copy.filename().string();
  // Old id, folder name and digest all enter the new id; if the copy's project file changes later,
  // it counts as another guide.
  const std::string new_id = uuid_from_name(old_id + "/" + folder_name + "/" + digest);
  // Adopted before, and the copy is what an interruption left.
  if (has_project_file(projects / new_id)) {
    (void)remove_dir_with_retry(copy);
    return std::nullopt;
  }
  // Nothing is changed while pictures are missing, so the copy is simply looked at again at the
  // next call.
  if (!pictures_arrived(copy, data)) return std::nullopt;
  const ProjectExportData adopted = as_own_guide(std::move(data), new_id, folder_copy_label(folder_name, old_id));
  auto placed = place_adopted(projects, new_id, adopted, [&](const fs::path& staging) {
    return copy_dir_recursive(copy, staging, fits_in_a_guide_folder);
  });
  if (!placed) {
    std::fprintf(stderr, "Could not keep the conflict copy %s as a guide of its own: %s\n", copy.c_str(),
                 placed.error().c_str());
    return std::nullopt;
  }
  (void)remove_dir_with_retry(copy);
  return AdoptedCopy{old_id, new_id, adopted.project.title};
}

// A copy of the guide's project file beside it, which a sync client wrote
// when two versions met: the pictures it names are in the guide's folder.
std::optional<AdoptedCopy> adopt_file_copy(const fs::path& projects, const fs::path& guide_folder, const fs::path& copy,
                                           ProjectExportData data, const std::string& digest) {
  const std::string old_id = data.project.id;
  const std::string file_name = copy.filename().string();
  const std::string new_id = uuid_from_name(old_id + "/" + file_name + "/" + digest);
  std::error_code ec;
  // The same name and bytes give the same id, so an existing guide there means this copy was
  // adopted before, here or on another machine. Only the copy is removed, and nothing is reported
  // as newly adopted.
  if (has_project_file(projects / new_id)) {
    fs::remove(copy, ec);
    return std::nullopt;
  }
  if (!pictures_arrived(guide_folder, data)) return std::nullopt;
  // Taken before as_own_guide, which moves the data and points the steps at the new id; afterwards
  // the prefix with the old id would no longer match.
  const std::vector<std::string> pictures = picture_names(data);
  const ProjectExportData adopted = as_own_guide(std::move(data), new_id, file_copy_label(file_name));
  auto placed = place_adopted(projects, new_id, adopted, [&](const fs::path& staging) -> Status {
    TRY(create_images_dir_with_retry(staging));
    for (const std::string& name : pictures) {
      const fs::path from = guide_folder / "images" / name;
      // A picture that is no plain file or exceeds the caps is left out without failing the
      // adoption.
      if (!is_plain_file(from) || !picture_file_within_caps(from)) continue;
      TRY(copy_file_with_retry(from, staging / "images" / name));
    }
    return {};
  });
  if (!placed) {
    std::fprintf(stderr, "Could not keep the conflict copy %s as a guide of its own: %s\n", copy.c_str(),
                 placed.error().c_str());
    return std::nullopt;
  }
  // The copy goes only after the new guide is in place. If this removal fails, the next call finds
  // the guide by its derived id and removes the copy then.
  fs::remove(copy, ec);
  return AdoptedCopy{old_id, new_id, adopted.project.title};
}

// The files beside a guide's project.json that a sync client made of it.
std::vector<fs::path> file_copies_in(const fs::path& guide_folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(guide_folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_conflict_copy_name(it->path().filename().string()) && is_plain_file(it->path())) out.push_back(it->path());
  }
  return out;
}

}  // namespace

bool is_conflict_copy_name(std::string_view name) {
  if (name == "project.json" || !is_valid_utf8(name)) return false;
  // "project.json.sync-conflict-…", "project.json.conflict"
  if (name.starts_with("project.json") && name.size() > 12) {
    // After the full name "project.json" the word "conflict" is required as well, so
    // "project.json.tmp" is no copy, although "project 2.json" is accepted below without it.
    const char next = name[12];
    return (next == '.' || next == '-' || next == '_' || next == ' ' || next == '~') &&
           lower(name.substr(12)).find("conflict") != std::string::npos;
  }
  // "project (Dirk's conflicted copy 2026-12-17).json",
  // "project.sync-conflict-20261217-101500-DIRK123.json",
  // "project-DESKTOP-4F2.json", "project (1).json", "project 2.json"
  if (!name.starts_with("project") || !name.ends_with(".json") || name.size() <= 12) return false;
  // More than 12 characters means at least one stands between "project" and ".json". It must be a
  // separator or an opening bracket, so "projects.json" is refused.
  const char next = name[7];
  return next == ' ' || next == '-' || next == '_' || next == '.' || next == '(' || next == '[';
}

// Changes nothing on disk. It also lists copies that adopt_conflict_copies would leave waiting for
// pictures or delete as identical. The titles are put together as in as_own_guide, so they match
// what adoption would give.
std::vector<ConflictCopy> conflict_copies_of(const fs::path& team_folder, std::string_view guide_id) {
  std::vector<ConflictCopy> out;
  if (!is_uuid_text(guide_id)) return out;
  const fs::path projects = projects_dir(team_folder);
  auto look = [&](const fs::path& file, std::string label, bool file_level) {
    auto text = read_regular_file(file, {kMaxProjectFileBytes, kFileTooLarge}, /*follow_links=*/false);
    if (!text.ok()) return;
    auto data = parse_project_file(text.value());
    if (!data.ok() || data.value().project.id != guide_id) return;
    out.push_back({file, file_level, sha256_hex(text.value()), data.value().project.title + " " + label});
  };
  for (const fs::path& copy : file_copies_in(projects / std::string(guide_id))) {
    look(copy, file_copy_label(copy.filename().string()), true);
  }
  for (const fs::path& folder : project_dir_candidates(team_folder, guide_id)) {
    const std::string name = folder.filename().string();
    if (!is_valid_utf8(name) || name.starts_with(".") || name == guide_id || !is_real_dir(folder)) continue;
    look(folder / "project.json", folder_copy_label(name, guide_id), false);
  }
  return out;
}

// Folders named by a bare UUID are searched for file copies; other folders are tried as copies
// themselves. The listing is taken once beforehand, so guides adopted on the way are not visited
// again.
std::vector<AdoptedCopy> adopt_conflict_copies(const fs::path& team_folder) {
  const fs::path projects = projects_dir(team_folder);
  auto entries = list_entries(projects);
  std::vector<AdoptedCopy> adopted;
  if (!entries.ok()) return adopted;
  for (const fs::path& entry : entries.value()) {
    const std::string name = entry.filename().string();
    if (!is_valid_utf8(name) || name.starts_with(".") || !is_real_dir(entry)) continue;
    if (is_uuid_text(name)) {
      if (!has_project_file(entry)) continue;
      const auto copies = file_copies_in(entry);
      if (copies.empty()) continue;
      // Read once for all copies of the guide. If it cannot be read, no copy counts as identical,
      // and each is adopted rather than deleted.
      auto own = read_project_file_text(entry);
      for (const fs::path& copy : copies) {
        auto text = read_regular_file(copy, {kMaxProjectFileBytes, kFileTooLarge}, /*follow_links=*/false);
        if (!text.ok()) continue;
        auto file = parse_project_file(text.value());
        if (!file.ok() || file.value().project.id != name) continue;
        // A copy that holds what the guide holds is no second version.
        if (own.ok() && own.value() == text.value()) {
          std::error_code ec;
          fs::remove(copy, ec);
          continue;
        }
        if (auto kept = adopt_file_copy(projects, entry, copy, std::move(file).value(), sha256_hex(text.value()))) {
          adopted.push_back(*kept);
        }
      }
      continue;
    }
    auto text = read_project_file_text(entry);
    if (!text.ok()) continue;
    auto file = parse_project_file(text.value());
    if (!file.ok()) continue;
    const std::string id = file.value().project.id;
    // The folder's name must carry the id its file gives, and the guide's own folder must hold a
    // project file. Without that, this folder may be the one find_project_dir takes for the guide,
    // and adopting it would take the guide away from its id.
    if (!is_uuid_text(id) || !names_guide(name, id) || !has_project_file(projects / id)) continue;
    if (auto kept = adopt_folder_copy(projects, entry, file.value(), sha256_hex(text.value())))
      adopted.push_back(*kept);
  }
  return adopted;
}

}  // namespace tesmora::collaboration

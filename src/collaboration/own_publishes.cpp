/*
 * Keeps, for a guide published from this machine, a record that can later show whether the team
 * folder still carries those edits. remember_publish writes a digest, a version and a list of
 * change facts into the working copy's own settings and renames that copy to the record.
 * check_own_publishes later reads the records back and drops one, leaves it for the next check, or
 * sets it aside and tells the user. The record files carry the state between calls, so a pool on
 * one is closed before the file is renamed or removed.
 */
#include "collaboration/own_publishes.h"

#include <cstdio>
#include <map>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "collaboration/folder_retry.h"
#include "collaboration/path_match.h"
#include "collaboration/publish.h"
#include "collaboration/set_aside_edits.h"
#include "collaboration/working_copy.h"
#include "db/pool_open.h"
#include "db/pool_settings.h"
#include "db/queries/project_queries.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "util/hash.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Appended to the whole file name, so "<id>.db" becomes "<id>.db.published" and
// replace_extension() without an argument gives the working copy's path back.
constexpr std::string_view kRecordSuffix = ".published";
// Holds the SHA-256 of the serialized export. team_file_digest hashes the team file's raw text, so
// the two match only while that file is byte for byte what was serialized.
constexpr std::string_view kDigestKey = "published_digest";
constexpr std::string_view kVersionKey = "published_version";
constexpr std::string_view kChangesKey = "published_changes";

// The fields of a guide and of a step that an edit changes, as their JSON
// values.
constexpr const char* kGuideFields[] = {"title", "description", "theme_id"};
// Each name is read with operator[] on a const JSON value, which requires the key to exist.
// Records store these names too, so a renamed field must still resolve for records already on
// disk.
constexpr const char* kStepFields[] = {
    "action_type", "instruction_raw", "instruction_edited", "window_title",  "process_name", "image_path", "click_x",
    "click_y",     "is_masked",       "description",        "viewport_zoom", "viewport_x",   "viewport_y"};

Json guide_json(const ProjectExportData& data) { return db::models::project_to_json(data.project); }

std::map<std::string, Json> steps_by_id(const ProjectExportData& data) {
  std::map<std::string, Json> out;
  for (const db::Step& step : data.steps) out.emplace(step.id, db::models::step_to_json(step));
  return out;
}

// What the edits made that the version they began from did not hold, each
// a fact a later version built on them still shows: "strong" facts (a
// text set, a step added) and "weak" ones (a step removed), which another
// machine's edits might share by chance.
Json changes_between(const ProjectExportData& before, const ProjectExportData& after) {
  // Example: title "A" becomes "B", click_x of step s1 goes from 10 to 20, s2 is removed and s3
  // added. Strong then holds title = "B", s1 click_x = 20 and the presence of s3; weak holds that
  // s2 is gone.
  Json strong = Json::array(), weak = Json::array();
  const Json old_guide = guide_json(before), new_guide = guide_json(after);
  for (const char* field : kGuideFields) {
    if (old_guide[field] != new_guide[field]) strong.push_back({{"field", field}, {"value", new_guide[field]}});
  }
  const auto old_steps = steps_by_id(before), new_steps = steps_by_id(after);
  for (const auto& [id, step] : new_steps) {
    auto was = old_steps.find(id);
    if (was == old_steps.end()) {
      // Only the id is recorded, so the fact still holds after a teammate rewrites the new step.
      strong.push_back({{"step", id}});
      continue;
    }
    for (const char* field : kStepFields) {
      if (was->second[field] != step[field]) strong.push_back({{"step", id}, {"field", field}, {"value", step[field]}});
    }
  }
  for (const auto& [id, step] : old_steps) {
    if (!new_steps.contains(id)) weak.push_back({{"gone", id}});
  }
  return {{"strong", strong}, {"weak", weak}};
}

// The keys present tell the kind of fact, and the order of the tests matters: a changed step value
// also has "field", so "step" is looked for before a fact is taken to be about the guide.
bool fact_holds(const Json& fact, const Json& guide, const std::map<std::string, Json>& steps) {
  // Stands in a record made without the replaced version; as its one strong fact it makes built_on
  // false for whatever came later.
  if (fact.contains("never")) return false;
  if (fact.contains("gone")) return !steps.contains(fact["gone"].get<std::string>());
  if (!fact.contains("step")) return guide[fact["field"].get<std::string>()] == fact["value"];
  auto step = steps.find(fact["step"].get<std::string>());
  if (step == steps.end()) return false;
  return !fact.contains("field") || step->second[fact["field"].get<std::string>()] == fact["value"];
}

// Does `later` show the edits recorded in `changes`? Any one strong fact
// suffices; with only weak ones, all of them must hold.
bool built_on(const Json& changes, const ProjectExportData& later) {
  const Json guide = guide_json(later);
  const auto steps = steps_by_id(later);
  const Json& strong = changes["strong"];
  if (!strong.empty()) {
    // One surviving edit is enough because later authors may overwrite the rest: with title "B"
    // and click_x 20 recorded, a version with title "C" and click_x 20 still counts.
    for (const Json& fact : strong) {
      if (fact_holds(fact, guide, steps)) return true;
    }
    return false;
  }
  for (const Json& fact : changes["weak"]) {
    if (!fact_holds(fact, guide, steps)) return false;
  }
  // Also reached with both lists empty, as when the edits touched none of the compared fields; the
  // version number alone then decides in check_own_publishes.
  return true;
}

Result<db::Pool> open_record(const fs::path& file) { return db::Pool::open(db::working_pool_options(file, false)); }

fs::path record_path(const fs::path& copy_file) {
  fs::path out = copy_file;
  out += std::string(kRecordSuffix);
  return out;
}

struct Record {
  fs::path file;
  std::string guide_id;
  std::string title;
  std::string digest;
  int32_t version = 0;
  Json changes;
};

// Returns nothing when a part is absent or malformed, and check_own_publishes then removes the
// file. The pool is closed before the results are examined, so no return leaves it open.
std::optional<Record> read_record(const fs::path& file, const std::string& guide_id) {
  auto pool = open_record(file);
  if (!pool.ok()) return std::nullopt;
  auto guide = db::load_project(pool.value(), guide_id);
  auto digest = db::read_setting(pool.value(), kDigestKey);
  auto version = db::read_setting(pool.value(), kVersionKey);
  auto changes = db::read_setting(pool.value(), kChangesKey);
  pool.value().close();
  if (!guide.ok() || !guide.value() || !digest.ok() || !digest.value() || !version.ok() || !version.value() ||
      !changes.ok() || !changes.value()) {
    return std::nullopt;
  }
  // With exceptions turned off, malformed JSON comes back as a discarded value, which is tested
  // below.
  Record out{file, guide_id, guide.value()->title, *digest.value(), 0, Json::parse(*changes.value(), nullptr, false)};
  try {
    out.version = std::stoi(*version.value());
  } catch (...) {
    return std::nullopt;
  }
  // contains() is false for anything but an object, so built_on can index both lists without
  // checking again.
  if (out.changes.is_discarded() || !out.changes.contains("strong") || !out.changes.contains("weak")) {
    return std::nullopt;
  }
  return out;
}

// The records of the team folder's guides, by guide id.
std::vector<std::pair<std::string, fs::path>> records_in(const fs::path& working_dir) {
  // Collected in full before use, because the caller deletes and renames entries of this same
  // directory while it works through them.
  std::vector<std::pair<std::string, fs::path>> out;
  const std::string suffix = ".db" + std::string(kRecordSuffix);
  std::error_code ec;
  for (fs::directory_iterator it(working_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.ends_with(suffix) || !is_plain_file(it->path())) continue;
    const std::string id = name.substr(0, name.size() - suffix.size());
    if (is_uuid_text(id)) out.emplace_back(id, it->path());
  }
  return out;
}

void drop_record(const fs::path& file) { (void)db::remove_database_files(file); }

// The version this machine published is gone from the team folder: kept
// aside (or found in a conflict copy) and told.
void keep_and_tell(core::App& app, const std::string& library_id, const fs::path& team_folder, const db::Pool& cache,
                   const Record& record, bool deleted, std::vector<std::string>& named) {
  // A conflict copy with the same digest is the published version itself, still in the team
  // folder. The record is then redundant, and nothing is left on this machine to restore.
  for (const ConflictCopy& copy : conflict_copies_of(team_folder, record.guide_id)) {
    if (copy.digest != record.digest) continue;
    drop_record(record.file);
    tell_edits_set_aside(app, library_id, record.guide_id, cache, std::string(kKeptAsConflictCopy) + copy.title,
                         record.title, /*restorable=*/false);
    named.push_back(copy.title);
    return;
  }
  const std::string why = deleted ? "a teammate deleted the guide" : "another version took its place";
  fs::path working = record.file;
  working.replace_extension();  // "<id>.db.published" is kept as "<id>.db.outdated-…"
  auto aside = set_working_copy_aside(record.file, why, working);
  // The message ends with the path the record was moved to, so without one the user is told
  // nothing and only the log shows it.
  if (!aside.ok()) {
    std::fprintf(stderr, "Could not keep the published edits of %s aside: %s\n", record.guide_id.c_str(),
                 aside.error().c_str());
    return;
  }
  const std::string_view start = deleted ? kDeletedAfterPublish : kEditsReplaced;
  tell_edits_set_aside(app, library_id, record.guide_id, cache, std::string(start) + aside.value().string(),
                       record.title);
}

}  // namespace

void remember_publish(const fs::path& copy_file, const std::optional<ProjectExportData>& before,
                      const ProjectExportData& published) {
  const fs::path record = record_path(copy_file);
  auto kept = [&]() -> Status {
    db::Pool pool = TRY(open_record(copy_file));
    // Without the version it replaced, no later version can be shown to
    // be built on it.
    const Json changes = before ? changes_between(*before, published)
                                : Json{{"strong", Json::array({{{"never", true}}})}, {"weak", Json::array()}};
    Status written = db::write_setting(pool, kDigestKey, sha256_hex(project_export_to_pretty_json(published)));
    if (written)
      written = db::write_setting(pool, kVersionKey, std::to_string(published.project.collaboration_version));
    if (written) written = db::write_setting(pool, kChangesKey, changes.dump());
    // Closed before the write status is examined, so a failed write also releases the file that is
    // removed at the end.
    pool.close();
    TRY(written);
    (void)db::remove_database_files(record);
    std::error_code ec;
    fs::rename(copy_file, record, ec);
    if (ec) return err(ec.message());
    return {};
  }();
  if (!kept) (void)db::remove_database_files(copy_file);
}

std::vector<std::string> check_own_publishes(core::App& app, const std::string& library_id, const fs::path& team_folder,
                                             const db::Pool& cache, std::optional<std::string_view> only_guide) {
  std::vector<std::string> named;
  auto dir = db::working_dir(*app.services().folders, team_folder.string());
  if (!dir.ok() || !is_real_dir(dir.value())) return named;
  const auto records = records_in(dir.value());
  // With the team folder unreachable, project_file_state would find no project file and report
  // Missing, and each record would be taken for a deleted guide.
  if (records.empty() || !team_folder_ready(team_folder)) return named;
  const Timestamp now = app.services().clock->now();
  for (const auto& [id, file] : records) {
    if (only_guide && *only_guide != id) continue;
    if (publish_in_progress(team_folder, id)) continue;
    const auto record = read_record(file, id);
    if (!record) {
      drop_record(file);
      continue;
    }
    // A working copy that began from this publish holds its edits and
    // more: its release publishes them or keeps them aside and tells.
    fs::path working = file;
    working.replace_extension();
    if (working_copy_began_from(working) == record->digest) continue;
    const ProjectFileStatus state = project_file_state(team_folder, id, now);
    if (state.state == ProjectFileState::NotSynced) continue;
    if (state.state == ProjectFileState::Missing) {
      keep_and_tell(app, library_id, team_folder, cache, *record, /*deleted=*/true, named);
      continue;
    }
    if (state.state == ProjectFileState::Present) {
      // The record stays although the bytes match, since another file may still take their place
      // later.
      if (team_file_digest(team_folder, id) == record->digest) continue;
      auto later = read_project_file(find_project_dir(team_folder, id));
      if (!later.ok()) continue;
      // Both tests are needed. For a record of version 5, a version 6 showing one of its edits
      // ends it; a different file also numbered 5 does not, even with the same title.
      if (later.value().project.collaboration_version > record->version && built_on(record->changes, later.value())) {
        drop_record(file);
        continue;
      }
    }
    // A Damaged file lands here too, and is told as a replacement rather than a deletion.
    keep_and_tell(app, library_id, team_folder, cache, *record, /*deleted=*/false, named);
  }
  return named;
}

void forget_publish_built_on(const fs::path& copy_file, std::string_view began_from) {
  const fs::path file = record_path(copy_file);
  if (!entry_exists(file)) return;
  std::optional<std::string> digest;
  if (auto pool = open_record(file); pool.ok()) {
    if (auto read = db::read_setting(pool.value(), kDigestKey); read.ok()) digest = read.value();
    pool.value().close();
  }
  // An empty optional equals no text, so a record whose digest could not be read is left in place.
  if (digest == began_from) drop_record(file);
}

// Unlike forget_publish_built_on, drops the record whatever its digest.
void forget_own_publish(const platform::Folders& folders, const fs::path& team_folder, std::string_view guide_id) {
  auto file = db::working_db_path(folders, team_folder.string(), guide_id);
  if (file.ok()) drop_record(record_path(file.value()));
}

}  // namespace tesmora::collaboration

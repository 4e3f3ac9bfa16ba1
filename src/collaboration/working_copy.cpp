#include "collaboration/working_copy.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>

#include "collaboration/folder_retry.h"
#include "collaboration/guide_rows.h"
#include "collaboration/own_publishes.h"
#include "collaboration/path_match.h"
#include "collaboration/project_file.h"
#include "collaboration/publish.h"
#include "db/pool_open.h"
#include "db/pool_settings.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_queries.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "util/hash.h"
#include "util/read_file.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBaseVersionKey = "working_copy_base_version";
// The SHA-256 of the team file's bytes the copy began from (kNoTeamFile
// when the guide had none): any other content in its place, of whatever
// version, is a teammate's, and the copy's edits are never published over it.
constexpr std::string_view kBaseDigestKey = "working_copy_base_digest";

// The copy as it is on disk, read-write so that a hot journal left by a
// crash is rolled back, never created and never migrated.
Result<db::Pool> open_existing(const fs::path& file) { return db::Pool::open(db::working_pool_options(file, false)); }

Timestamp now_here() { return std::chrono::time_point_cast<TimestampDuration>(std::chrono::system_clock::now()); }

Result<std::optional<int32_t>> base_version(const db::Pool& pool) {
  auto stored = TRY(db::read_setting(pool, kBaseVersionKey));
  if (!stored) return std::optional<int32_t>();
  try {
    return std::optional<int32_t>(std::stoi(*stored));
  } catch (...) {
    return std::optional<int32_t>();
  }
}

Result<std::optional<std::string>> base_digest(const db::Pool& pool) { return db::read_setting(pool, kBaseDigestKey); }

Status record_base(const db::Pool& pool, int32_t version, std::string_view digest) {
  TRY(db::write_setting(pool, kBaseVersionKey, std::to_string(version)));
  return db::write_setting(pool, kBaseDigestKey, digest);
}

Result<db::Pool> build_copy(const fs::path& file, const db::Project& guide, const std::vector<db::Step>& steps,
                            std::string_view digest) {
  db::Pool pool = TRY(db::create_working_pool(file));
  Status filled = copy_guide_into(pool, guide, steps);
  if (filled) filled = record_base(pool, guide.collaboration_version, digest);
  if (!filled) {
    pool.close();
    return filled.release_error();
  }
  return pool;
}

Result<db::Pool> create_from_json(const fs::path& file, const fs::path& team_folder, std::string_view guide_id) {
  const std::string text = TRY(read_project_file_text(find_project_dir(team_folder, guide_id)));
  ProjectExportData data = TRY(parse_project_file(text));
  // The copy must hold this guide: a file that names another one is not its.
  if (data.project.id != guide_id) {
    return err("The project file of " + std::string(guide_id) + " holds another guide: " + data.project.id);
  }
  for (const db::Step& step : data.steps) {
    if (step.project_id != guide_id)
      return err("Step " + step.id + " belongs to another guide (" + step.project_id + ")");
  }
  return build_copy(file, data.project, data.steps, sha256_hex(text));
}

// Only when the team folder holds no file of the guide at all.
Result<db::Pool> create_from_cache(const fs::path& file, std::string_view guide_id, const db::Pool& cache) {
  auto guide = TRY(db::load_project(cache, guide_id));
  if (!guide) return err(std::string(db::kProjectNotFound));
  auto steps = TRY(db::load_steps(cache, guide_id));
  return build_copy(file, *guide, steps, kNoTeamFile);
}

Result<db::Pool> create_working_db(const fs::path& file, const fs::path& team_folder, std::string_view guide_id,
                                   const db::Pool& cache) {
  if (has_project_file(find_project_dir(team_folder, guide_id))) return create_from_json(file, team_folder, guide_id);
  return create_from_cache(file, guide_id, cache);
}

// Replaces an unusable or outdated copy: kept aside when it holds edits
// (its new path is then put in `kept`).
Status clear_for_rebuild(const fs::path& file, std::string_view why, std::optional<fs::path>* kept) {
  if (working_copy_has_edits(file)) {
    fs::path aside = TRY(set_working_copy_aside(file, why));
    if (kept) *kept = std::move(aside);
    return {};
  }
  return db::remove_database_files(file);
}

// The team folder holds exactly what the copy would publish: its publish
// went through, and the run ended before the copy's file was removed.
bool published_already(const fs::path& team_folder, std::string_view guide_id, const ProjectExportData& data) {
  auto bytes = read_whole_file(find_project_dir(team_folder, guide_id) / "project.json");
  return bytes && *bytes == project_export_to_pretty_json(data);
}

bool holds_guide(const db::Pool& pool, std::string_view guide_id) {
  auto guide = db::load_project(pool, guide_id);
  return guide.ok() && guide.value().has_value();
}

}  // namespace

namespace {

struct CopyVersions {
  std::optional<int32_t> version;
  std::optional<int32_t> base;
  std::optional<std::string> digest;
};

CopyVersions copy_versions(const fs::path& file) {
  auto pool = db::open_working_pool(file);
  if (!pool.ok()) return {};
  auto guides = db::list_projects(pool.value());
  auto base = base_version(pool.value());
  auto digest = base_digest(pool.value());
  pool.value().close();
  CopyVersions out;
  if (guides.ok() && !guides.value().empty()) out.version = guides.value().front().collaboration_version;
  if (base.ok()) out.base = base.value();
  if (digest.ok()) out.digest = digest.value();
  return out;
}

// Has the team folder moved on from what the copy began from? By the
// digest where the copy recorded one; by the version for older copies.
bool team_moved_on(const CopyVersions& copy, const fs::path& team_folder, std::string_view guide_id) {
  if (copy.digest) {
    const auto now = team_file_digest(team_folder, guide_id);
    return now && *now != *copy.digest;
  }
  const auto shared = shared_project_version(team_folder, guide_id);
  return shared && ((copy.version && *copy.version < *shared) || (copy.base && *copy.base < *shared));
}

}  // namespace

Result<ProjectExportData> read_working_copy(const fs::path& file, std::string_view guide_id) {
  if (!entry_exists(file) || !db::has_sqlite_header(file)) return err(std::string(kNoWorkingCopy));
  db::Pool pool = TRY(open_existing(file));
  auto guide = db::load_project(pool, guide_id);
  auto steps = guide.ok() ? db::load_steps(pool, guide_id) : Result<std::vector<db::Step>>(std::vector<db::Step>{});
  pool.close();
  if (!guide.ok()) return guide.release_error();
  if (!steps.ok()) return steps.release_error();
  if (!guide.value()) return err(std::string(kNoWorkingCopy));
  return ProjectExportData{*guide.value(), steps.value()};
}

bool working_copy_published(const fs::path& file, const fs::path& team_folder, std::string_view guide_id) {
  auto copy = read_working_copy(file, guide_id);
  return copy.ok() && published_already(team_folder, guide_id, copy.value());
}

bool working_copy_has_edits(const fs::path& file) {
  auto pool = open_existing(file);
  if (!pool.ok()) return true;
  auto guides = db::list_projects(pool.value());
  auto base = base_version(pool.value());
  pool.value().close();
  if (!guides.ok()) return true;
  if (guides.value().empty()) return false;
  if (!base.ok() || !base.value()) return true;
  return guides.value().front().collaboration_version != *base.value();
}

std::optional<std::string> working_copy_began_from(const fs::path& file) {
  if (!entry_exists(file)) return std::nullopt;
  auto pool = open_existing(file);
  if (!pool.ok()) return std::nullopt;
  auto digest = base_digest(pool.value());
  pool.value().close();
  return digest.ok() ? digest.value() : std::nullopt;
}

void settle_working_copy(const fs::path& file) {
  if (auto pool = open_existing(file); pool.ok()) {
    (void)db::list_projects(pool.value());
    pool.value().close();
  }
}

Result<fs::path> set_working_copy_aside(const fs::path& file, std::string_view why,
                                        const std::optional<fs::path>& named_after) {
  settle_working_copy(file);
  const fs::path base = named_after.value_or(file);
  fs::path target = base;
  target += ".outdated-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  for (int n = 2; entry_exists(target); ++n) {
    target = base;
    target += ".outdated-" + std::to_string(static_cast<long long>(std::time(nullptr))) + "-" + std::to_string(n);
  }
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) return err(ec.message());
  fs::path journal = file;
  journal += "-journal";
  fs::remove(journal, ec);
  std::fprintf(stderr, "Kept the working copy %s with unpublished edits as %s: %.*s\n", file.c_str(), target.c_str(),
               static_cast<int>(why.size()), why.data());
  return target;
}

std::optional<fs::path> discard_working_copy(const fs::path& file, std::string_view why) {
  if (!entry_exists(file)) return std::nullopt;
  if (working_copy_has_edits(file)) {
    if (auto aside = set_working_copy_aside(file, why); aside.ok()) return aside.value();
    return std::nullopt;
  }
  (void)db::remove_database_files(file);
  return std::nullopt;
}

Result<db::Pool> open_working_db(const platform::Folders& folders, const fs::path& team_folder,
                                 std::string_view guide_id, const db::Pool& cache, std::optional<fs::path>* kept) {
  const fs::path file = TRY(db::working_db_path(folders, team_folder.string(), guide_id));
  if (!entry_exists(file)) return create_working_db(file, team_folder, guide_id, cache);
  if (!db::has_sqlite_header(file)) {
    TRY(db::remove_database_files(file));
    return create_working_db(file, team_folder, guide_id, cache);
  }
  // Made from content that the team folder has since left behind (another
  // machine published, or a sync client put another version in its place).
  if (team_moved_on(copy_versions(file), team_folder, guide_id)) {
    if (working_copy_published(file, team_folder, guide_id)) {
      TRY(db::remove_database_files(file));
    } else {
      TRY(clear_for_rebuild(file, "the team folder holds another version", kept));
    }
    return create_working_db(file, team_folder, guide_id, cache);
  }
  auto pool = db::open_working_pool(file);
  if (pool.ok() && holds_guide(pool.value(), guide_id)) return pool;
  // Unopenable, or without the guide's row: edits made there would be lost
  // at the merge, so the copy is built anew.
  if (pool.ok()) pool.value().close();
  TRY(clear_for_rebuild(file, "the copy could not be used", kept));
  return create_working_db(file, team_folder, guide_id, cache);
}

Result<std::optional<db::Project>> merge_working_db(const platform::Folders& folders, const fs::path& team_folder,
                                                    std::string_view guide_id, const db::Pool& cache) {
  const fs::path file = TRY(db::working_db_path(folders, team_folder.string(), guide_id));
  if (!entry_exists(file)) return std::optional<db::Project>();
  db::Pool pool = TRY(open_existing(file));
  auto guide = db::load_project(pool, guide_id);
  auto steps = guide.ok() ? db::load_steps(pool, guide_id) : Result<std::vector<db::Step>>(std::vector<db::Step>{});
  auto base = guide.ok() ? base_version(pool) : Result<std::optional<int32_t>>(std::optional<int32_t>());
  auto digest = guide.ok() ? base_digest(pool) : Result<std::optional<std::string>>(std::optional<std::string>());
  pool.close();
  if (!guide.ok()) return guide.release_error();
  if (!steps.ok()) return steps.release_error();
  if (!guide.value()) {
    (void)db::remove_database_files(file);
    return std::optional<db::Project>();
  }
  // A team folder that is away (moved, not mounted) is waited for, edits or
  // not: nothing is written where it was, and the copy stays.
  if (!is_real_dir(team_folder)) return team_folder_missing(team_folder);
  // Opened and closed without an edit: the team folder holds this version
  // already, and writing it again would have sync clients upload it all.
  if (base.ok() && base.value() && guide.value()->collaboration_version == *base.value()) {
    (void)db::remove_database_files(file);
    return guide.value();
  }
  // The guide's file is still arriving from another machine: what it brings
  // is not known yet, so nothing is published over it; the copy stays.
  const ProjectFileStatus state = project_file_state(team_folder, guide_id, now_here());
  if (state.state == ProjectFileState::NotSynced) return err(std::string(kGuideFileArriving));
  ProjectExportData data{*guide.value(), steps.value()};
  if (published_already(team_folder, guide_id, data)) {
    TRY(upsert_project_export(cache, data));
    (void)db::remove_database_files(file);
    return guide.value();
  }
  // Publishing goes only over what the copy began from: any other content
  // in its place (another machine published, a sync client put another
  // version there, a teammate deleted the guide) is a teammate's, and these
  // edits are kept aside rather than written over it.
  const auto began_from = digest.ok() ? digest.value() : std::nullopt;
  const auto now_there = began_from ? team_file_digest(team_folder, guide_id) : std::nullopt;
  if (began_from && state.state == ProjectFileState::Missing && *began_from != kNoTeamFile) {
    const fs::path aside = TRY(set_working_copy_aside(file, "a teammate deleted the guide meanwhile"));
    forget_publish_built_on(file, *began_from);
    return err(std::string(kDeletedMeanwhile) + aside.string());
  }
  const auto shared = shared_project_version(team_folder, guide_id);
  const bool moved_on = began_from
                            ? (state.state == ProjectFileState::Damaged || (now_there && *now_there != *began_from))
                            : (base.ok() && base.value() && shared && *shared > *base.value());
  if (moved_on) {
    const fs::path aside = TRY(set_working_copy_aside(file, "the team folder holds another version"));
    if (began_from) forget_publish_built_on(file, *began_from);
    return err(std::string(kEditsKeptAside) + aside.string());
  }
  auto replaced = read_project_file_text(find_project_dir(team_folder, guide_id));
  TRY(publish_project_folder(team_folder, guide_id, data));
  TRY(upsert_project_export(cache, data));
  // Kept until the team folder shows a later version built on it: a sync
  // client may yet put another version in its place.
  std::optional<ProjectExportData> before;
  if (replaced.ok()) {
    if (auto parsed = parse_project_json(replaced.value()); parsed.ok()) before = std::move(parsed).value();
  }
  remember_publish(file, before, data);
  return guide.value();
}

bool is_kept_aside_error(std::string_view error) {
  return error.starts_with(kEditsKeptAside) || error.starts_with(kDeletedMeanwhile);
}

}  // namespace tesmora::collaboration

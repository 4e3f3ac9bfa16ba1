/*
 * Finds the newest version known of a guide by comparing the team folder's project file with the
 * database row, and passes it on when release locks are cleared. Either source may lag behind or
 * be absent, so neither is relied on alone.
 */
#include "collaboration/release_locks.h"

#include <set>

#include "collaboration/locks.h"
#include "collaboration/project_file.h"
#include "db/queries/project_queries.h"

namespace tesmora::collaboration {
namespace {

// With file 5 and row 7 the answer is 7; with one side absent the other stands, and nullopt means
// neither is known.
std::optional<int32_t> higher(std::optional<int32_t> a, std::optional<int32_t> b) {
  if (a && b) return std::max(*a, *b);
  return a ? a : b;
}

// A failed query counts like a missing row, which leaves the file's version to decide.
std::optional<int32_t> row_version(const Result<std::optional<db::Project>>& row) {
  if (!row.ok() || !row.value()) return std::nullopt;
  return row.value()->collaboration_version;
}

}  // namespace

std::optional<int32_t> latest_collaboration_version(const std::filesystem::path& team_folder, const db::Pool& pool,
                                                    std::string_view guide_id) {
  const auto file = shared_project_version(team_folder, guide_id);
  return higher(file, row_version(db::load_project(pool, guide_id)));
}

std::optional<int32_t> latest_collaboration_version(const std::filesystem::path& team_folder, db::Connection& conn,
                                                    std::string_view guide_id) {
  const auto file = shared_project_version(team_folder, guide_id);
  return higher(file, row_version(db::load_project(conn, guide_id)));
}

void sweep_release_locks(const std::filesystem::path& team_folder, const db::Pool& cache_pool,
                         std::string_view machine_id, const platform::Clock& clock) {
  // Asked at every listing of the library: what the lock files held is kept
  // while the folder stands still, and only a releasing lock is looked at.
  const auto files = listed_lock_files(team_folder);
  // The ids are gathered first, so versions are looked up only for guides with a releasing lock.
  std::set<std::string, std::less<>> releasing;
  for (const auto& [id, file] : files->own) {
    if (file.lock.releasing) releasing.insert(id);
  }
  for (const std::string& id : releasing) {
    const auto version = latest_collaboration_version(team_folder, cache_pool, id);
    (void)clear_finished_release_lock(team_folder, id, version, machine_id, clock);
  }
}

}  // namespace tesmora::collaboration

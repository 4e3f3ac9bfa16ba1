#include "db/queries/project_lock.h"

#include <mutex>
#include <shared_mutex>

#include "db/row_reader.h"

namespace tesmora::db {
namespace {

std::shared_mutex check_mutex;
TeamFolderLockCheck team_check;

Status check_row_lock(Connection& conn, std::string_view project_id, std::string_view machine_id,
                      const platform::Clock& clock) {
  auto stmt = TRY(conn.prepare("SELECT lock_machine_id, lock_expires_at FROM projects WHERE id = ?"));
  TRY(stmt.bind(1, project_id));
  if (!TRY(stmt.step())) return {};
  RowReader row(stmt);
  auto holder = TRY(row.optional_text("lock_machine_id"));
  auto expires = TRY(row.optional_timestamp("lock_expires_at"));
  if (!holder || !expires || *holder == machine_id) return {};
  // A lock whose expiry is exactly now has expired.
  if (clock.now() < *expires) return err(std::string(kProjectLocked));
  return {};
}

}  // namespace

void set_team_folder_lock_check(TeamFolderLockCheck check) {
  std::unique_lock lock(check_mutex);
  team_check = std::move(check);
}

TeamFolderLockCheck team_folder_lock_check() {
  std::shared_lock lock(check_mutex);
  return team_check;
}

Status check_project_lock(Connection& conn, const std::optional<std::filesystem::path>& team_folder,
                          std::string_view project_id, std::string_view machine_id, const platform::Clock& clock) {
  if (!team_folder) return check_row_lock(conn, project_id, machine_id, clock);
  TeamFolderLockCheck check;
  {
    std::shared_lock lock(check_mutex);
    check = team_check;
  }
  // Without the team-library code nothing can vouch for the lock file, so
  // the change is refused rather than let through unchecked.
  if (!check) return err(std::string(kLockFileUnavailable));
  return check(conn, *team_folder, project_id, machine_id, clock);
}

Status check_project_lock(const Pool& pool, const std::optional<std::filesystem::path>& team_folder,
                          std::string_view project_id, std::string_view machine_id, const platform::Clock& clock) {
  auto lease = TRY(pool.acquire());
  return check_project_lock(*lease, team_folder, project_id, machine_id, clock);
}

}  // namespace tesmora::db

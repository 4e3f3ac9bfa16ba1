#include "db/queries/project_lock.h"

#include "db/row_reader.h"

namespace tesmora::db {
namespace {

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

Status check_project_lock(Connection& conn, const std::optional<std::filesystem::path>& team_folder,
                          const TeamFolderLockCheck& team_check, std::string_view project_id,
                          std::string_view machine_id, const platform::Clock& clock) {
  if (!team_folder) return check_row_lock(conn, project_id, machine_id, clock);
  // Without the team-library code nothing can vouch for the lock file, so
  // the change is refused rather than let through unchecked.
  if (!team_check) return err(std::string(kLockFileUnavailable));
  return team_check(conn, *team_folder, project_id, machine_id, clock);
}

Status check_project_lock(const Pool& pool, const std::optional<std::filesystem::path>& team_folder,
                          const TeamFolderLockCheck& team_check, std::string_view project_id,
                          std::string_view machine_id, const platform::Clock& clock) {
  auto lease = TRY(pool.acquire());
  return check_project_lock(*lease, team_folder, team_check, project_id, machine_id, clock);
}

}  // namespace tesmora::db

/*
 * Writes guide rows with one statement per call on one leased connection. A new guide is bound
 * straight from its record, while a new title and description first pass check_project_lock on the
 * same connection, so a pool of one isn't asked for a second lease.
 */
#include "db/queries/project_edits.h"

#include "db/queries/project_lock.h"

namespace tesmora::db {

Status insert_project(const Pool& pool, const Project& p) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare(
      "INSERT INTO projects (id, title, description, created_at, updated_at, theme_id, is_synced, author_name, "
      "author_machine_id, last_author, last_machine_id, collaboration_version) "
      "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 0)"));
  TRY(stmt.bind_all(p.id, p.title, p.description, p.created_at, p.updated_at, p.theme_id, p.author_name,
                    p.author_machine_id, p.last_author, p.last_machine_id));
  return stmt.run();
}

Status update_project_row(const Pool& pool, std::string_view project_id, std::string_view title,
                          const std::optional<std::string>& description, const Editor& editor) {
  auto lease = TRY(pool.acquire());
  Connection& conn = *lease;
  if (editor.machine_id) {
    TRY(check_project_lock(conn, editor.team_folder, editor.team_check, project_id, *editor.machine_id, *editor.clock));
  }
  auto stmt = TRY(conn.prepare(
      "UPDATE projects SET title = ?, description = ?, updated_at = ?, last_author = ?, last_machine_id = ?, "
      "collaboration_version = collaboration_version + 1 WHERE id = ?"));
  // The id binds last, to match the WHERE clause. The clock is read here even without a machine
  // id, so each Editor passed in needs one.
  TRY(stmt.bind_all(title, description, editor.clock->now(), editor.author, editor.machine_id, project_id));
  return stmt.run();
}

}  // namespace tesmora::db

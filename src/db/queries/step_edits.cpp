/*
 * Changes or deletes a single step and records that change on the guide that owns it. Each public
 * function only builds its SQL with statement() and hands it to change_through_owner, which finds
 * the owner, checks its lock, runs the change and touches the guide, in that order. A failure at
 * one stage skips the stages after it.
 */
#include "db/queries/step_edits.h"

#include <functional>

#include "db/queries/project_lock.h"
#include "db/queries/project_queries.h"

namespace tesmora::db {
namespace {

// The id is copied into a string because it is used after this statement is gone, by the lock
// check and the touch.
Result<std::optional<std::string>> owner_of(Connection& conn, std::string_view step_id) {
  auto stmt = TRY(conn.prepare("SELECT project_id FROM steps WHERE id = ?"));
  TRY(stmt.bind(1, step_id));
  if (!TRY(stmt.step())) return std::optional<std::string>();
  return std::optional<std::string>(std::string(stmt.column_text(0)));
}

// The owner query, the owner's lock check, the change and the touch run on
// one leased connection, so a pool of one connection (a working copy) never
// waits for itself.
Status change_through_owner(const Pool& pool, std::string_view step_id, const Editor& editor,
                            const std::function<Status(Connection&)>& change) {
  auto lease = TRY(pool.acquire());
  Connection& conn = *lease;
  auto owner = TRY(owner_of(conn, step_id));
  if (owner && editor.machine_id) {
    TRY(check_project_lock(conn, editor.team_folder, editor.team_check, *owner, *editor.machine_id, *editor.clock));
  }
  // The owner was read before this point because a delete removes the row that names it. Without
  // an owner the change still runs, but its WHERE clause matches no row.
  TRY(change(conn));
  if (owner) TRY(touch_project(conn, *owner, editor.author, editor.machine_id, editor.clock->now()));
  return {};
}

// Packs the SQL and its values for a later run on the leased connection. Values are captured by
// copy, yet a copied string_view still points at the caller's text. That holds here because
// change_through_owner runs the function before it returns.
template <typename... Values>
std::function<Status(Connection&)> statement(std::string_view sql, const Values&... values) {
  return [sql, values...](Connection& conn) -> Status {
    auto stmt = TRY(conn.prepare(sql));
    TRY(stmt.bind_all(values...));
    return stmt.run();
  };
}

}  // namespace

Status set_step_instruction(const Pool& pool, std::string_view step_id, std::string_view instruction,
                            const Editor& editor) {
  return change_through_owner(pool, step_id, editor,
                              statement("UPDATE steps SET instruction_edited = ? WHERE id = ?", instruction, step_id));
}

Status set_step_description(const Pool& pool, std::string_view step_id, const std::optional<std::string>& description,
                            const Editor& editor) {
  return change_through_owner(pool, step_id, editor,
                              statement("UPDATE steps SET description = ? WHERE id = ?", description, step_id));
}

Status set_step_viewport(const Pool& pool, std::string_view step_id, std::optional<double> zoom,
                         std::optional<int32_t> x, std::optional<int32_t> y, const Editor& editor) {
  return change_through_owner(
      pool, step_id, editor,
      statement("UPDATE steps SET viewport_zoom = ?, viewport_x = ?, viewport_y = ? WHERE id = ?", zoom, x, y,
                step_id));
}

Status set_step_masked(const Pool& pool, std::string_view step_id, bool masked, const Editor& editor) {
  return change_through_owner(pool, step_id, editor,
                              statement("UPDATE steps SET is_masked = ? WHERE id = ?", masked, step_id));
}

Status delete_step_row(const Pool& pool, std::string_view step_id, const Editor& editor) {
  return change_through_owner(pool, step_id, editor, statement("DELETE FROM steps WHERE id = ?", step_id));
}

}  // namespace tesmora::db

/*
 * Inserts, shifts and rewrites steps while keeping their positions within the range a step can
 * hold. The functions that take a pool open an immediate transaction and commit as their last
 * write, so an early error return leaves nothing committed. Those that take an Editor check the
 * guide's lock inside that transaction before changing its rows and touch the guide afterwards.
 */
#include "db/queries/step_order.h"

#include <limits>

#include "db/queries/project_lock.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_queries.h"
#include "db/transaction.h"

namespace tesmora::db {
namespace {

// Held as 64 bits so that subtracting the shift and comparing with the stored position are both
// done in the wider type.
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

Status update_step_row(Connection& conn, const Step& s) {
  auto stmt = TRY(conn.prepare(
      "UPDATE steps SET order_index = ?, action_type = ?, instruction_raw = ?, instruction_edited = ?, "
      "window_title = ?, process_name = ?, image_path = ?, click_x = ?, click_y = ?, is_masked = ?, "
      "description = ?, viewport_zoom = ?, viewport_x = ?, viewport_y = ? WHERE id = ? AND project_id = ?"));
  TRY(stmt.bind_all(s.order_index, s.action_type, s.instruction_raw, s.instruction_edited, s.window_title,
                    s.process_name, s.image_path, s.click_x, s.click_y, s.is_masked, s.description, s.viewport_zoom,
                    s.viewport_x, s.viewport_y, s.id, s.project_id));
  return stmt.run();
}

// Moves the guide's steps at or after `from_index` by `by`, inside the
// caller's transaction; refused when a position would leave the range.
Status shift_positions(Connection& conn, std::string_view project_id, int32_t from_index, int32_t by) {
  {
    auto stmt = TRY(conn.prepare("SELECT MAX(order_index) FROM steps WHERE project_id = ? AND order_index >= ?"));
    TRY(stmt.bind_all(project_id, from_index));
    // MAX over no rows still yields one row, holding NULL, so the null test lets an append
    // through. With a shift of 1 the limit is 2147483646: a step there moves to 2147483647, while
    // one already at 2147483647 refuses the shift.
    if (TRY(stmt.step()) && !stmt.is_null(0) && stmt.column_int64(0) > kMaxPosition - by) {
      return err(std::string(kPositionOutOfRange));
    }
  }
  auto stmt =
      TRY(conn.prepare("UPDATE steps SET order_index = order_index + ? WHERE project_id = ? AND order_index >= ?"));
  TRY(stmt.bind_all(by, project_id, from_index));
  return stmt.run();
}

}  // namespace

Status shift_step_positions(const Pool& pool, std::string_view project_id, int32_t from_index, int32_t by) {
  auto lease = TRY(pool.acquire());
  Connection& conn = *lease;
  // Immediate: no other writer can move a step past the limit between the
  // check and the shift.
  auto tx = TRY(Transaction::begin(conn, TransactionKind::Immediate));
  TRY(shift_positions(conn, project_id, from_index, by));
  return tx.commit();
}

Result<Step> insert_step_at(const Pool& pool, const Step& step, const Editor& editor) {
  auto lease = TRY(pool.acquire());
  Connection& conn = *lease;
  auto tx = TRY(Transaction::begin(conn, TransactionKind::Immediate));
  if (editor.machine_id) {
    TRY(check_project_lock(conn, editor.team_folder, editor.team_check, step.project_id, *editor.machine_id,
                           *editor.clock));
  }
  TRY(check_room_for_step(conn, step.project_id));
  // The shift comes before the insert, otherwise the new step would be moved as well. Inserting at
  // 2 among positions 1, 2, 3 first gives 1, 3, 4, and the new row then takes 2.
  TRY(shift_positions(conn, step.project_id, step.order_index, 1));
  TRY(insert_step_row(conn, step));
  TRY(touch_project(conn, step.project_id, editor.author, editor.machine_id, editor.clock->now()));
  TRY(tx.commit());
  return step;
}

Status update_step_rows(const Pool& pool, std::span<const Step> steps, const Editor& editor) {
  auto lease = TRY(pool.acquire());
  Connection& conn = *lease;
  auto tx = TRY(Transaction::begin(conn, TransactionKind::Immediate));
  for (const Step& step : steps) {
    if (editor.machine_id) {
      TRY(check_project_lock(conn, editor.team_folder, editor.team_check, step.project_id, *editor.machine_id,
                             *editor.clock));
    }
    TRY(update_step_row(conn, step));
    // The touch runs once per step, so three steps of one guide raise its collaboration_version by
    // three.
    TRY(touch_project(conn, step.project_id, editor.author, editor.machine_id, editor.clock->now()));
  }
  return tx.commit();
}

// Neither checks the lock nor touches the guide; both are left to the caller, whose connection
// lets several moves share one transaction.
Status set_step_position(Connection& conn, std::string_view step_id, std::string_view project_id, int32_t position) {
  auto stmt = TRY(conn.prepare("UPDATE steps SET order_index = ? WHERE id = ? AND project_id = ?"));
  TRY(stmt.bind_all(position, step_id, project_id));
  return stmt.run();
}

}  // namespace tesmora::db

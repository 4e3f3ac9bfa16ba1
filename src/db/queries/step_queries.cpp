/*
 * Reads steps as records and adds new ones, up to the limit a guide may hold. insert_step combines
 * the two helpers below it in the header, check_room_for_step and insert_step_row, with the lock
 * check and the touch; other writers can call the helpers within their own transaction.
 */
#include "db/queries/step_queries.h"

#include <fmt/format.h>

#include "db/models/text_limits.h"
#include "db/queries/project_lock.h"
#include "db/queries/project_queries.h"
#include "db/transaction.h"
#include "util/text.h"

namespace tesmora::db {

Result<std::vector<Step>> load_steps(Connection& conn, std::string_view project_id) {
  auto stmt = TRY(conn.prepare("SELECT * FROM steps WHERE project_id = ? ORDER BY order_index ASC"));
  TRY(stmt.bind(1, project_id));
  // A row that can't be read as a step fails the whole load, so a caller doesn't get a partial
  // list.
  std::vector<Step> steps;
  while (TRY(stmt.step())) steps.push_back(TRY(models::step_from_row(stmt)));
  return steps;
}

Result<std::vector<Step>> load_steps(const Pool& pool, std::string_view project_id) {
  auto lease = TRY(pool.acquire());
  return load_steps(*lease, project_id);
}

Result<std::optional<Step>> load_step(const Pool& pool, std::string_view step_id) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare("SELECT * FROM steps WHERE id = ?"));
  TRY(stmt.bind(1, step_id));
  if (!TRY(stmt.step())) return std::optional<Step>();
  return std::optional<Step>(TRY(models::step_from_row(stmt)));
}

Status check_room_for_step(Connection& conn, std::string_view project_id) {
  auto stmt = TRY(conn.prepare("SELECT COUNT(*) FROM steps WHERE project_id = ?"));
  TRY(stmt.bind(1, project_id));
  // The count is taken before the insert, so equality already refuses: with a limit of 10,000, a
  // guide with 9,999 steps accepts one more and a guide with 10,000 does not. An unknown guide
  // counts as zero and passes.
  if (TRY(stmt.step()) && stmt.column_int64(0) >= static_cast<int64_t>(models::kMaxStepsPerGuide)) {
    return err(fmt::format("A guide holds at most {} steps.", with_thousands_separators(models::kMaxStepsPerGuide)));
  }
  return {};
}

Status insert_step_row(Connection& conn, const Step& s) {
  auto stmt = TRY(
      conn.prepare("INSERT INTO steps (id, project_id, order_index, action_type, instruction_raw, instruction_edited, "
                   "window_title, process_name, image_path, click_x, click_y, is_masked, description, viewport_zoom, "
                   "viewport_x, viewport_y) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  // The values must follow the column list above, since they bind by position.
  TRY(stmt.bind_all(s.id, s.project_id, s.order_index, s.action_type, s.instruction_raw, s.instruction_edited,
                    s.window_title, s.process_name, s.image_path, s.click_x, s.click_y, s.is_masked, s.description,
                    s.viewport_zoom, s.viewport_x, s.viewport_y));
  return stmt.run();
}

Result<Step> insert_step(const Pool& pool, const Step& step, const std::optional<std::string>& author,
                         const std::optional<std::string>& machine_id,
                         const std::optional<std::filesystem::path>& team_folder, const TeamFolderLockCheck& team_check,
                         const platform::Clock& clock) {
  auto lease = TRY(pool.acquire());
  Connection& conn = *lease;
  // Immediate: the write lock is taken before the lock check reads the row,
  // so no other writer can slip in between the check and the insert.
  auto tx = TRY(Transaction::begin(conn, TransactionKind::Immediate));
  // The lock comes first, so a guide that is both locked and full reports the lock.
  if (machine_id) TRY(check_project_lock(conn, team_folder, team_check, step.project_id, *machine_id, clock));
  TRY(check_room_for_step(conn, step.project_id));
  // The step keeps the order_index it came with and no other step moves; insert_step_at is the
  // variant that makes room.
  TRY(insert_step_row(conn, step));
  TRY(touch_project(conn, step.project_id, author, machine_id, clock.now()));
  TRY(tx.commit());
  // Returns the record as passed in, without reading the row back.
  return step;
}

}  // namespace tesmora::db

/*
 * Readies a guide's database for a recording and works out the order index of its first new step.
 * The lock check and the edit-pool lookup come before the writes made here, so when either
 * refuses, no guide is created and no step is moved. Then a guide that is not there yet is
 * inserted, and last the index is read or room is made for it.
 */
#include "recorder/recording_guide.h"

#include <algorithm>
#include <limits>

#include "collaboration/edit_guard.h"
#include "core/identity.h"
#include "core/state.h"
#include "db/queries/project_lock.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_order.h"
#include "recorder/step_persistence.h"

namespace tesmora::recorder {
namespace {

Result<bool> guide_exists(const db::Pool& pool, const std::string& project_id) {
  // A row the list cannot read still holds its id.
  std::vector<db::UnreadableGuide> unreadable;
  // Without the second list, a guide with an unreadable row would look absent and be inserted
  // again under an id already in use.
  auto projects = TRY(db::list_projects(pool, &unreadable));
  return std::any_of(projects.begin(), projects.end(), [&](const db::Project& p) { return p.id == project_id; }) ||
         std::any_of(unreadable.begin(), unreadable.end(),
                     [&](const db::UnreadableGuide& g) { return g.id == project_id; });
}

Status create_dev_project(const db::Pool& pool, const std::string& project_id, Timestamp now) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare(
      "INSERT INTO projects (id, title, description, created_at, updated_at, theme_id, is_synced, author_name, "
      "author_machine_id, last_author, last_machine_id, collaboration_version) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, "
      "?, 0)"));
  // Ten values for the ten placeholders, in column order; is_synced and collaboration_version are
  // the literal zeros in the SQL.
  TRY(stmt.bind_all(project_id, "Dev Project", std::nullopt, now, now, "default", std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt));
  TRY(stmt.step());
  return {};
}

Result<int32_t> first_new_index(const db::Pool& pool, const std::string& project_id, std::optional<int32_t> insert_at) {
  if (insert_at) {
    // The later steps move up by 10000, leaving room for the new ones;
    // refused with no row changed when a position would leave the range.
    TRY(db::shift_step_positions(pool, project_id, *insert_at, 10000));
    // With 5, the old step 5 now stands at 10005 and the new steps count up from 5.
    return *insert_at;
  }
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare("SELECT MAX(order_index) FROM steps WHERE project_id = ?"));
  TRY(stmt.bind(1, project_id));
  // MAX over no rows still yields one row, holding NULL, so the null test is what catches a guide
  // without steps.
  if (!TRY(stmt.step()) || stmt.is_null(0)) return 1;
  const int64_t last = stmt.column_int64(0);
  // Compared in 64 bits before adding: 2147483646 still gives 2147483647, while 2147483647 is
  // refused instead of overflowing.
  if (last >= std::numeric_limits<int32_t>::max()) return err(std::string(db::kPositionOutOfRange));
  return static_cast<int32_t>(last + 1);
}

}  // namespace

Result<int32_t> prepare_recording_guide(core::App& app, core::AppState& state, const std::string& project_id,
                                        const std::optional<std::string>& library_id,
                                        std::optional<int32_t> insert_at) {
  db::Pool pool = TRY(state.pools.resolve_guide_pool(library_id, project_id));
  const std::string machine_id = core::get_machine_id(*app.services().identity);
  const auto team_folder = TRY(collaboration::edit_guard_library(state.pools.local_pool(), library_id));
  TRY(db::check_project_lock(pool, team_folder, state.team_folder_services.check_lock_file, project_id, machine_id,
                             *app.services().clock));
  // Only a refusal matters here: the resolved pool is dropped, and the writes below go through
  // `pool`.
  TRY(state.pools.resolve_edit_pool(library_id, project_id));
  if (!TRY(guide_exists(pool, project_id))) TRY(create_dev_project(pool, project_id, app.services().clock->now()));
  return first_new_index(pool, project_id, insert_at);
}

}  // namespace tesmora::recorder

/*
 * Prepares a guide change by choosing the database, filling in the editor's identity and checking
 * the edit lock. The begin functions build on each other: edit_on_pool fills the editor,
 * begin_guide_edit adds the choice of database, and begin_checked_guide_edit adds the lock check.
 */
#include "commands/guide_frame.h"

#include "collaboration/edit_guard.h"
#include "core/identity.h"
#include "core/library_roots.h"
#include "db/queries/project_lock.h"
#include "db/settings.h"
#include "util/id.h"

namespace tesmora::commands {

Status check_identifiers(std::initializer_list<std::string_view> ids) {
  // Stops at the first bad identifier; an empty list passes.
  for (std::string_view id : ids) TRY(check_identifier(id));
  return {};
}

Status GuideEdit::check_lock(std::string_view project_id) const {
  // Dereferences the machine id and the clock, so the edit must first have been filled by
  // edit_on_pool.
  TRY(db::check_project_lock(pool, editor.team_folder, editor.team_check, project_id, *editor.machine_id,
                             *editor.clock));
  if (needs_working_copy) return err(std::string(db::kNotOpenForEditing));
  return {};
}

Result<GuideEdit> edit_on_pool(core::Call& call, core::AppState& state, db::Pool pool,
                               const std::optional<std::string>& library_id) {
  GuideEdit edit;
  edit.pool = std::move(pool);
  edit.editor.author = TRY(core::editing_author(call.app(), state));
  edit.editor.machine_id = core::editing_machine_id(call.app());
  // A team library whose folder cannot be looked up refuses the edit: its
  // lock files cannot be checked.
  edit.editor.team_folder = TRY(collaboration::edit_guard_library(state.pools.local_pool(), library_id));
  edit.editor.team_check = state.team_folder_services.check_lock_file;
  // A plain pointer to the app's clock, so the edit must not outlive the app's services.
  edit.editor.clock = call.app().services().clock.get();
  return edit;
}

Result<GuideEdit> begin_guide_edit(core::Call& call, core::AppState& state,
                                   const std::optional<std::string>& library_id, std::string_view project_id) {
  auto pool = TRY(state.pools.resolve_guide_pool(library_id, std::string(project_id)));
  auto edit = TRY(edit_on_pool(call, state, std::move(pool), library_id));
  // Only success or failure of this lookup counts; edit.pool stays the one resolved above. The
  // flag refuses nothing until check_lock is called.
  edit.needs_working_copy = !state.pools.resolve_edit_pool(library_id, project_id).ok();
  return edit;
}

Result<GuideEdit> begin_checked_guide_edit(core::Call& call, core::AppState& state,
                                           const std::optional<std::string>& library_id, std::string_view project_id) {
  auto edit = TRY(begin_guide_edit(call, state, library_id, project_id));
  TRY(edit.check_lock(project_id));
  return edit;
}

}  // namespace tesmora::commands

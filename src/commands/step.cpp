/*
 * Turns the page's calls on a guide's steps into database edits and, for two of them, changes to
 * the screenshot file. The changing commands read their arguments and check the guide id, then
 * begin an edit, which carries the pool and the editor that the db functions take. The two reading
 * commands need no edit and load straight from the guide's pool. TRY ends a command at the first
 * error. Where a row and a file both change, the order differs: deletion takes the row first,
 * masking the file first.
 */
#include "commands/step.h"

#include <system_error>
#include <vector>

#include "commands/guide_frame.h"
#include "commands/masked_image.h"
#include "commands/step_image_file.h"
#include "core/library_roots.h"
#include "core/state.h"
#include "db/models/text_check.h"
#include "db/models/text_limits.h"
#include "db/queries/project_lock.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_edits.h"
#include "db/queries/step_order.h"
#include "db/queries/step_queries.h"
#include "db/transaction.h"
#include "util/atomic_file.h"
#include "util/id.h"

namespace tesmora::commands {
namespace {

namespace fs = std::filesystem;
using db::Step;

core::Json steps_json(const std::vector<Step>& steps) {
  core::Json list = core::Json::array();
  for (const Step& step : steps) list.push_back(db::models::step_to_json(step));
  return list;
}

// Turns the "steps" array into Step values in the page's order. The first element that cannot be
// read refuses the whole argument, so a caller never works on a shortened list.
Result<std::vector<Step>> read_steps_argument(const core::Call& call) {
  const core::Json list = TRY(call.array("steps"));
  std::vector<Step> steps;
  steps.reserve(list.size());
  for (const core::Json& element : list) {
    auto step = db::models::deserialize_step_value(element);
    if (!step.ok()) return call.invalid_arg("steps", step.error());
    steps.push_back(std::move(step).value());
  }
  return steps;
}

// An object whose every value is a text.
Result<std::optional<core::Json>> read_library_ids_by_project(const core::Call& call) {
  auto by_project = TRY(call.optional_object("libraryIdsByProject"));
  if (!by_project) return by_project;
  for (const auto& entry : by_project->items()) {
    // library_of reads the values as strings without asking again, so one of another type must be
    // stopped here.
    if (!entry.value().is_string()) return call.invalid_arg("libraryIdsByProject", "expected an object of strings");
  }
  return by_project;
}

// The entry's own library, unless it is absent or "local".
std::optional<std::string> library_of(const std::optional<core::Json>& by_project, const std::string& guide_id,
                                      const std::optional<std::string>& fallback) {
  // With the fallback "team-a" and the entries {"g1": "team-b", "g2": "local"}, g1 gives "team-b",
  // while g2 and an unlisted g3 give "team-a". An entry of "local" therefore does not force the
  // local library when the call names another one.
  if (!by_project) return fallback;
  auto it = by_project->find(guide_id);
  if (it == by_project->end() || *it == db::kLocalLibraryId) return fallback;
  return it->get<std::string>();
}

// The screenshot file is removed when its path is the step's own; a missing
// file or a failed removal is no error.
void remove_screenshot(const fs::path& root, const Step& step) {
  auto file = step_image_file(root, step);
  // A step without a screenshot, or with a path that is not its own, ends here with nothing
  // touched on disk.
  if (!file.ok()) return;
  std::error_code ec;
  // Looks at the entry itself and does not follow a link. If the status cannot be read, it counts
  // as not existing and nothing is removed.
  const auto status = fs::symlink_status(file.value(), ec);
  // fs::remove would also delete an empty folder, so folders are ruled out first.
  if (fs::exists(status) && !fs::is_directory(status)) fs::remove(file.value(), ec);
}

}  // namespace

Result<core::Json> get_steps(core::Call& call) {
  auto project_id = TRY(call.string("projectId"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  TRY(check_identifiers({project_id}));
  auto pool = TRY(state->pools.resolve_guide_pool(library_id, project_id));
  return steps_json(TRY(db::load_steps(pool, project_id)));
}

Result<core::Json> get_steps_for_project_ids(core::Call& call) {
  auto project_ids = TRY(call.string_list("projectIds"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto by_project = TRY(read_library_ids_by_project(call));
  auto state = TRY(call.state());
  // Starts as an object, so a call without ids, or with guides that have no steps, answers {} and
  // not null.
  core::Json answer = core::Json::object();
  for (const std::string& id : project_ids) {
    TRY(check_identifiers({id}));
    // Resolved anew for each guide, since the guides of one call may lie in different libraries.
    auto pool = TRY(state->pools.resolve_guide_pool(library_of(by_project, id, library_id), id));
    auto steps = TRY(db::load_steps(pool, id));
    if (!steps.empty()) answer[id] = steps_json(steps);
  }
  return answer;
}

Result<core::Json> update_step_order(core::Call& call) {
  auto steps = TRY(read_steps_argument(call));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  // Nothing to change; this must come before front(), which is undefined on an empty vector.
  if (steps.empty()) return nullptr;
  // The first step's guide stands for the whole list: it picks the pool, the edit and the lock
  // that is checked. The reference points into steps, so the vector must not be changed below.
  const std::string& first_guide = steps.front().project_id;
  // The pool itself is not kept; only a failure matters, and it is reported ahead of the errors
  // from the checks below.
  TRY(state->pools.resolve_guide_pool(library_id, first_guide));
  // The whole list is checked before the edit begins, so a bad last step is refused while the rows
  // are still as they were.
  for (const Step& step : steps) {
    TRY(check_identifiers({step.id, step.project_id}));
    TRY(db::models::check_step_texts(step));
  }
  auto edit = TRY(begin_guide_edit(call, *state, library_id, first_guide));
  TRY(edit.check_lock(first_guide));
  TRY(db::update_step_rows(edit.pool, steps, edit.editor));
  return nullptr;
}

Result<core::Json> reorder_steps(core::Call& call) {
  auto project_id = TRY(call.string("projectId"));
  auto step_ids = TRY(call.string_list("stepIds"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  TRY(check_identifiers({project_id}));
  auto edit = TRY(begin_checked_guide_edit(call, *state, library_id, project_id));
  const db::Editor& editor = edit.editor;

  // The lease must outlive conn and tx, which both use its connection. Locals are destroyed in
  // reverse order, so tx goes first; keep these declarations in this order.
  auto lease = TRY(edit.pool.acquire());
  db::Connection& conn = *lease;
  auto tx = TRY(db::Transaction::begin(conn, db::TransactionKind::Immediate));
  int32_t position = 0;
  for (const std::string& step_id : step_ids) {
    // Raised before use, so numbering starts at 1: the ids [c, a, b] give c 1, a 2 and b 3.
    ++position;
    TRY(check_identifiers({step_id}));
    // On the transaction's own connection: a working copy's pool has only
    // that one, and the check must see what the transaction is changing.
    TRY(db::check_project_lock(conn, editor.team_folder, editor.team_check, project_id, *editor.machine_id,
                               *editor.clock));
    // A failure here returns before the commit, so the positions set in earlier rounds do not stay
    // as a half-made order.
    TRY(db::set_step_position(conn, step_id, project_id, position));
  }
  // Once for the whole order and inside the same transaction, so the guide's mark and the new
  // positions are committed together. It also runs when the list of ids is empty.
  TRY(db::touch_project(conn, project_id, editor.author, editor.machine_id, editor.clock->now()));
  TRY(tx.commit());
  return nullptr;
}

Result<core::Json> update_step_instruction(core::Call& call) {
  auto id = TRY(call.string("id"));
  auto project_id = TRY(call.string("projectId"));
  auto instruction = TRY(call.string("instruction"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  TRY(check_identifiers({id, project_id}));
  // Measured before the edit begins, so a text that is too long is refused without starting one.
  TRY(db::models::check_text_limit(instruction, db::models::kMaxInstructionChars, "The instruction"));
  auto edit = TRY(begin_checked_guide_edit(call, *state, library_id, project_id));
  TRY(db::set_step_instruction(edit.pool, id, instruction, edit.editor));
  return nullptr;
}

Result<core::Json> update_step_description(core::Call& call) {
  auto id = TRY(call.string("id"));
  auto project_id = TRY(call.string("projectId"));
  // May be absent, unlike the instruction; the missing value is passed on as such and not turned
  // into an empty text.
  auto description = TRY(call.optional_string("description"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  TRY(check_identifiers({id, project_id}));
  TRY(db::models::check_optional_text_limit(description, db::models::kMaxStepDescriptionChars, "The description"));
  auto edit = TRY(begin_checked_guide_edit(call, *state, library_id, project_id));
  TRY(db::set_step_description(edit.pool, id, description, edit.editor));
  return nullptr;
}

Result<core::Json> insert_empty_step(core::Call& call) {
  auto project_id = TRY(call.string("projectId"));
  auto order_index = TRY(call.int32("orderIndex"));
  auto action_type = TRY(call.string("actionType"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  TRY(check_identifiers({project_id}));
  TRY(db::models::check_text_limit(action_type, db::models::kMaxActionTypeChars, "The step's kind"));
  auto edit = TRY(begin_checked_guide_edit(call, *state, library_id, project_id));

  Step step;
  // A placeholder text made from the kind: the action type "Note" gives "New Note".
  step.instruction_raw = "New " + action_type;
  step.id = new_uuid_v4();
  step.project_id = project_id;
  step.order_index = order_index;
  step.action_type = action_type;
  // Marks the step as having no picture. step_image_file then answers kNoScreenshot, so
  // delete_step leaves the disk alone and save_masked_image refuses the step.
  step.image_path = std::string(db::models::kNoImage);
  auto inserted = TRY(db::insert_step_at(edit.pool, step, edit.editor));
  // The page gets the step that insert_step_at returned, not the one built above.
  return db::models::step_to_json(inserted);
}

Result<core::Json> delete_step(core::Call& call) {
  auto id = TRY(call.string("id"));
  auto project_id = TRY(call.string("projectId"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  TRY(check_identifiers({id, project_id}));
  auto edit = TRY(begin_checked_guide_edit(call, *state, library_id, project_id));
  // Read before the row is deleted, because the image path needed for the file is in that row.
  auto step = TRY(db::load_step(edit.pool, id));
  if (!step) return err(std::string(kStepNotFound));
  // The row goes before the file: if this fails, the screenshot is still there for the step that
  // remains.
  TRY(db::delete_step_row(edit.pool, id, edit.editor));
  auto root = TRY(core::storage_root_for_library(call.app(), library_id, *state));
  remove_screenshot(root, *step);
  return nullptr;
}

Result<core::Json> update_step_viewport(core::Call& call) {
  auto id = TRY(call.string("id"));
  auto project_id = TRY(call.string("projectId"));
  // The zoom is read as a number that may have a fraction, x and y as 32-bit integers.
  auto zoom = TRY(call.number("zoom"));
  auto x = TRY(call.int32("x"));
  auto y = TRY(call.int32("y"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  TRY(check_identifiers({id, project_id}));
  auto edit = TRY(begin_checked_guide_edit(call, *state, library_id, project_id));
  TRY(db::set_step_viewport(edit.pool, id, zoom, x, y, edit.editor));
  return nullptr;
}

Result<core::Json> save_masked_image(core::Call& call) {
  auto id = TRY(call.string("id"));
  auto project_id = TRY(call.string("projectId"));
  auto base64_image = TRY(call.string("base64Image"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  TRY(check_identifiers({id, project_id}));
  auto edit = TRY(begin_checked_guide_edit(call, *state, library_id, project_id));
  auto step = TRY(db::load_step(edit.pool, id));
  if (!step) return err(std::string(kStepNotFound));
  auto root = TRY(core::storage_root_for_library(call.app(), library_id, *state));
  auto file = TRY(step_image_file(root, *step));
  // Decoded before anything is written, so an image that cannot be decoded leaves the old
  // screenshot in place.
  auto bytes = TRY(decode_masked_image(base64_image));
  // The screenshot is the only copy: the owner guide's lock decides before
  // it is replaced, not after.
  TRY(edit.check_lock(step->project_id));
  TRY(write_file_atomically(file, bytes));
  // Set only after the file is replaced; the other way round, a failed write would leave a step
  // marked as masked with its unmasked picture.
  TRY(db::set_step_masked(edit.pool, id, true, edit.editor));
  return nullptr;
}

}  // namespace tesmora::commands

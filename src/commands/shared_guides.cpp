#include "commands/shared_guides.h"

#include "collaboration/availability.h"
#include "collaboration/edit_locks.h"
#include "collaboration/guide_moves.h"
#include "collaboration/set_aside_edits.h"
#include "commands/answer_versions.h"
#include "core/library_roots.h"
#include "core/state.h"

namespace tesmora::commands {

Result<core::Json> acquire_edit_lock(core::Call& call) {
  const std::string library_id = TRY(call.string("libraryId"));
  const std::string project_id = TRY(call.string("projectId"));
  auto state = TRY(call.state());
  return TRY(collaboration::acquire_edit_lock(call.app(), *state, library_id, project_id));
}

Result<core::Json> abandon_edit_lock(core::Call& call) {
  const std::string library_id = TRY(call.string("libraryId"));
  const std::string project_id = TRY(call.string("projectId"));
  auto state = TRY(call.state());
  TRY(collaboration::abandon_edit_lock(call.app(), *state, library_id, project_id));
  return nullptr;
}

Result<core::Json> release_edit_lock(core::Call& call) {
  const std::string library_id = TRY(call.string("libraryId"));
  const std::string project_id = TRY(call.string("projectId"));
  auto state = TRY(call.state());
  TRY(collaboration::release_guide_locks(call.app(), *state, {library_id}, project_id));
  return nullptr;
}

Result<core::Json> release_edit_locks(core::Call& call) {
  const std::vector<std::string> library_ids = TRY(call.string_list("libraryIds"));
  const std::string project_id = TRY(call.string("projectId"));
  auto state = TRY(call.state());
  TRY(collaboration::release_guide_locks(call.app(), *state, library_ids, project_id));
  return nullptr;
}

Result<core::Json> get_shared_guide_availability(core::Call& call) {
  const std::string library_id = TRY(call.string("libraryId"));
  auto since = TRY(call.optional_string("sinceVersion"));
  auto state = TRY(call.state());
  const std::string folder = TRY(core::find_collaborative_library(state->pools.local_pool(), library_id));
  const db::Pool cache = TRY(state->pools.resolve_library_pool(library_id));
  auto list = TRY(collaboration::shared_guide_availability(call.app(), state->pools.local_pool(), folder, cache));
  core::Json out = core::Json::array();
  for (const auto& guide : list) {
    core::Json row = collaboration::guide_availability_to_json(guide);
    // Edits of this machine's that wait to be published.
    if (state->unpublished_releases.contains(db::guide_key(library_id, guide.project_id))) row["unpublished"] = true;
    out.push_back(std::move(row));
  }
  if (!since) return out;
  // Asked every second: nothing more than the version while the page shows
  // this list already.
  const std::string version = answer_version("get_shared_guide_availability " + library_id, out);
  if (*since == version) {
    call.answer_text(unchanged_answer_text(version));
    return nullptr;
  }
  std::string text = changed_answer_head(version, "availability") + out.dump() + "}";
  call.answer_text(std::move(text));
  return nullptr;
}

Result<core::Json> restore_set_aside_edits(core::Call& call) {
  const std::string library_id = TRY(call.string("libraryId"));
  const std::string project_id = TRY(call.string("projectId"));
  auto state = TRY(call.state());
  auto guide = TRY(collaboration::restore_set_aside_edits(call.app(), *state, library_id, project_id));
  return core::Json(db::models::project_to_json(guide));
}

Result<core::Json> move_to_local(core::Call& call) {
  const std::string library_id = TRY(call.string("libraryId"));
  const std::string project_id = TRY(call.string("projectId"));
  auto state = TRY(call.state());
  TRY(collaboration::move_guide_to_local(call.app(), *state, library_id, project_id));
  return nullptr;
}

Result<core::Json> move_to_library(core::Call& call) {
  const std::string library_id = TRY(call.string("libraryId"));
  const std::string project_id = TRY(call.string("projectId"));
  const bool create = TRY(call.boolean("createMissingFolder"));
  auto state = TRY(call.state());
  TRY(collaboration::move_guide_to_library(call.app(), *state, library_id, project_id, create));
  return nullptr;
}

}  // namespace tesmora::commands

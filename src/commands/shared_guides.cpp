/*
 * Passes the page's calls on locks, moves and set-aside edits to the collaboration functions,
 * adding argument reading and the form of the answer. The availability command does more: it finds
 * the library's folder and cache, pairs each guide's state with this machine's waiting edits, and
 * compares the whole with the version the page holds. A page that asks again and again thus gets
 * the rows only when they differ.
 */
#include "commands/shared_guides.h"

#include <vector>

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
  // The single library goes as a list of one, so this command and release_edit_locks share the
  // same release path.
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

namespace {

// What the availability answer is made of, compared as it is: the poll
// learns that nothing changed without the rows being built as JSON.
struct AvailabilityAnswer {
  std::vector<collaboration::GuideAvailability> list;
  // Runs parallel to list: entry i belongs to list[i], so both must have the same length and
  // order.
  std::vector<bool> unpublished;  // edits of this machine's that wait to be published

  // Compares both vectors, so a change in the waiting edits alone also makes a different answer. A
  // new field that shows in the JSON belongs in this struct, or its changes would go unnoticed.
  bool operator==(const AvailabilityAnswer&) const = default;
};

core::Json availability_json(const AvailabilityAnswer& answer) {
  core::Json out = core::Json::array();
  for (std::size_t i = 0; i < answer.list.size(); ++i) {
    core::Json row = collaboration::guide_availability_to_json(answer.list[i]);
    // The key is written only when true; the page must read a missing key as false.
    if (answer.unpublished[i]) row["unpublished"] = true;
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

Result<core::Json> get_shared_guide_availability(core::Call& call) {
  const std::string library_id = TRY(call.string("libraryId"));
  auto since = TRY(call.optional_string("sinceVersion"));
  auto state = TRY(call.state());
  // Looked up before the pool, so a library id refused here ends the call without a cache being
  // resolved.
  const std::string folder = TRY(core::find_collaborative_library(state->pools.local_pool(), library_id));
  const db::Pool cache = TRY(state->pools.resolve_library_pool(library_id));
  AvailabilityAnswer answer;
  answer.list = TRY(collaboration::shared_guide_availability(call.app(), state->pools.local_pool(), folder, cache));
  answer.unpublished.reserve(answer.list.size());
  for (const auto& guide : answer.list) {
    // Keyed by library and guide together, so the mark of a guide in one library does not show on
    // a guide with the same id in another. One push for each guide keeps the two vectors aligned.
    answer.unpublished.push_back(state->unpublished_releases.contains(db::guide_key(library_id, guide.project_id)));
  }
  // Without sinceVersion the answer is the bare array, not an object with a version.
  if (!since) return availability_json(answer);
  // Asked every second: nothing more than the version while the page shows
  // this list already.
  const std::string version = answer_version("get_shared_guide_availability " + library_id, answer);
  if (*since == version) {
    // The answer is the text set here; the null returned after it only ends the command.
    call.answer_text(unchanged_answer_text(version));
    return nullptr;
  }
  // The object is put together as text: the head holds the version and opens the "availability"
  // value, the dumped array follows, and the last brace closes the object. A change to the head's
  // form must keep this brace matching.
  std::string text = changed_answer_head(version, "availability") + availability_json(answer).dump() + "}";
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
  // The page's createMissingFolder flag is passed on unchanged, so whether a missing folder may be
  // made is the page's choice for each move.
  TRY(collaboration::move_guide_to_library(call.app(), *state, library_id, project_id, create));
  return nullptr;
}

}  // namespace tesmora::commands

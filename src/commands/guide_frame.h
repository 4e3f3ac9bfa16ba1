#pragma once

// The steps every guide and step command shares: the identifier check, the
// editing identity, the team folder lookup, the database choice and the
// edit-lock check. Each call looks everything up anew, so a changed display
// name, library list or working copy counts from the next call on.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/call.h"
#include "core/editing_identity.h"
#include "core/state.h"
#include "db/pool.h"
#include "db/queries/editor.h"
#include "util/result.h"

namespace tesmora::commands {

// Each identifier in turn; "Invalid identifier format." for the first that
// is not a UUID text. The texts themselves are used as sent.
Status check_identifiers(std::initializer_list<std::string_view> ids);

// A change of one guide (or of steps through their owner guide): the guide's
// pool, the author, the machine id and the team folder.
struct GuideEdit {
  db::Pool pool;
  db::Editor editor;
  // A shared guide without a working copy here: changes written to the
  // cache would be lost at the next sync, so the check refuses them (after
  // the lock, whose refusal tells the user more).
  bool needs_working_copy = false;

  // The edit lock of `project_id`; a refusal is the answer.
  Status check_lock(std::string_view project_id) const;
};

// Editing identity and team folder lookup for a change on `pool`.
Result<GuideEdit> edit_on_pool(core::Call& call, core::AppState& state, db::Pool pool,
                               const std::optional<std::string>& library_id);

// Database choice by library and guide, editing identity, team folder lookup.
Result<GuideEdit> begin_guide_edit(core::Call& call, core::AppState& state,
                                   const std::optional<std::string>& library_id, std::string_view project_id);

// The same, followed by the edit-lock check of `project_id`.
Result<GuideEdit> begin_checked_guide_edit(core::Call& call, core::AppState& state,
                                           const std::optional<std::string>& library_id, std::string_view project_id);

}  // namespace tesmora::commands

#pragma once

// Taking, renewing, abandoning and releasing this machine's edit lock on a
// shared guide, with the guide's working copy that the editor writes to
// while the lock is held.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "core/state.h"
#include "db/models/project.h"
#include "db/pool.h"
#include "util/result.h"

namespace tesmora::collaboration {

// True when this machine may edit the guide (lock taken or renewed, working
// copy open), false when it may not; an error text when a step fails.
Result<bool> acquire_edit_lock(core::App& app, core::AppState& state, const std::string& library_id,
                               const std::string& guide_id);

// Drops the lock and the working copy without publishing; a copy with
// edits is kept aside rather than deleted.
Status abandon_edit_lock(core::App& app, core::AppState& state, const std::string& library_id,
                         const std::string& guide_id);

// Publishes the working copy of the guide in each library and leaves a
// release lock naming the published version.
Status release_guide_locks(core::App& app, core::AppState& state, const std::vector<std::string>& library_ids,
                           const std::string& guide_id);

// The merge of a working copy, tried up to 15 times 2 seconds apart while
// it fails for a reason that may pass (a file held, a folder offline), with
// "Failed to merge working db during <what>, retrying (k/15): <error>" on
// standard error for each failed attempt but the last. A merge refused
// because the team folder moved on (kEditsKeptAside) is not retried.
inline constexpr int kMergeAttempts = 15;
Result<std::optional<db::Project>> merge_with_retries(core::App& app, const std::filesystem::path& team_folder,
                                                      const std::string& guide_id, const db::Pool& cache,
                                                      std::string_view what);

}  // namespace tesmora::collaboration

#pragma once

// A team library's cache: a local database mirroring the guides of the team
// folder, which the guide commands read. The team folder is authoritative;
// a sync replaces every cached guide from its project.json and deletes the
// guides whose file is gone, leaving alone the guides this machine edits
// (the protected set) and those being published.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "collaboration/publish.h"
#include "core/app.h"
#include "core/state.h"
#include "db/pool.h"
#include "platform/clock.h"
#include "util/result.h"

namespace tesmora::collaboration {

// One guide refreshed from its project.json.
Status sync_project_from_json(const std::filesystem::path& team_folder, const db::Pool& cache,
                              std::string_view guide_id);

// The whole cache brought in line with the team folder; fails only with the
// database error that ended the removal pass. The conflict copies it made
// guides of their own go to `adopted`.
Status sync_library_cache(const std::filesystem::path& team_folder, const db::Pool& cache,
                          const std::set<std::string>& protected_ids, std::string_view machine_id,
                          const platform::Clock& clock, std::vector<AdoptedCopy>* adopted = nullptr);

// The same after this machine's own publishes were compared with the
// folder (check_own_publishes), telling the user of what it finds and of
// each conflict copy made a guide of its own.
Status sync_library_and_tell(core::App& app, const std::string& library_id, const std::filesystem::path& team_folder,
                             const db::Pool& cache, const std::set<std::string>& protected_ids);

// What runs each time a team library opens on this machine: database
// leftovers removed from the team folder, working copies left by an earlier
// run settled, interrupted publishes repaired, the cache synced. Failures
// are written to standard error; nothing fails the caller.
void open_team_library(core::App& app, core::AppState& state, std::string_view library_id,
                       const std::filesystem::path& team_folder, const db::Pool& cache);

}  // namespace tesmora::collaboration

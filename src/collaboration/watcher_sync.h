#pragma once

// The rebuild of a team library's cache after a change in its team folder.
// Repeated changes of one library are coalesced: one rebuild holds a claim
// on the library, the others wait for it (a while) and then rebuild once
// more or give up.

#include <filesystem>
#include <functional>
#include <string>

#include "core/app.h"
#include "core/state.h"

namespace tesmora::collaboration {

// Reports its own failures on standard error. `settled` runs once the
// burst of changes has settled, just before the folder is read.
void sync_library_after_change(core::App& app, core::AppState& state, const std::string& library_id,
                               const std::filesystem::path& team_folder, const std::function<void()>& settled = {});

}  // namespace tesmora::collaboration

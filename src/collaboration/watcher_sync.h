#pragma once

// The rebuild of a team library's cache after a change in its team folder.
// Repeated changes of one library are coalesced: one rebuild holds a claim
// on the library, the others wait for it (a while) and then rebuild once
// more or give up.

#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/state.h"

namespace tesmora::collaboration {

// Reports its own failures on standard error.
void sync_library_after_change(app::App& app, app::AppState& state, const std::string& library_id,
                               const std::filesystem::path& team_folder);

}  // namespace tesmora::collaboration

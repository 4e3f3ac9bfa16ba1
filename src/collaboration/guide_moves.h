#pragma once

// Moving a guide between the local library and a team library, under its
// own id, with its steps and its folder of screenshots.

#include <string>

#include "app/app.h"
#include "app/state.h"
#include "util/result.h"

namespace tesmora::collaboration {

// Publishes edits still in this machine's working copy, copies the guide
// into the local library and removes it from the team library. A failure
// after the local rows were written takes them out again.
Status move_guide_to_local(app::App& app, app::AppState& state, const std::string& library_id,
                           const std::string& guide_id);

// Copies a local guide into the team library (cache, folder, project.json
// last) and removes it from the local library. Refused when the team folder
// already holds a readable project file of the guide.
Status move_guide_to_library(app::App& app, app::AppState& state, const std::string& library_id,
                             const std::string& guide_id, bool create_missing_folder);

}  // namespace tesmora::collaboration

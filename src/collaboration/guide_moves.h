#pragma once

// Moving a guide between the local library and a team library, under its
// own id, with its steps and its folder of screenshots.

#include <filesystem>
#include <string>

#include "core/app.h"
#include "core/state.h"
#include "util/result.h"

namespace tesmora::collaboration {

inline constexpr std::string_view kAlreadyLocal = "My Guides already holds a guide with this id.";

// Publishes edits still in this machine's working copy, copies the guide
// into the local library and removes it from the team library.
Status move_guide_to_local(core::App& app, core::AppState& state, const std::string& library_id,
                           const std::string& guide_id);

// Copies a local guide into the team library and removes it from the local
// library. Refused when the team folder already holds a project file of the
// guide.
Status move_guide_to_library(core::App& app, core::AppState& state, const std::string& library_id,
                             const std::string& guide_id, bool create_missing_folder);

// Finishes or undoes the moves between the local library and this team
// library that a crash cut off (see guide_moves.cpp); true when there were
// any.
bool finish_interrupted_moves(core::App& app, core::AppState& state, const std::string& library_id,
                              const std::filesystem::path& team_folder, const db::Pool& cache);

}  // namespace tesmora::collaboration

#pragma once

// Edits that could not be published and were kept beside the working copy
// ("<id>.db.outdated-<secs>"): the user is told at once, and can take them
// back as a guide of the local library.

#include <filesystem>
#include <optional>
#include <string>

#include "core/app.h"
#include "core/state.h"
#include "db/models/project.h"
#include "db/pool.h"

namespace tesmora::collaboration {

inline constexpr std::string_view kEditsSetAsideEvent = "collaboration_edits_set_aside";
inline constexpr std::string_view kNoSetAsideEdits = "No kept edits of this guide were found.";
inline constexpr std::string_view kMyEditsSuffix = " (my edits)";
inline constexpr std::string_view kTakenOverKeptIn =
    "Another machine took this guide over, so your edits were not published. They are kept in ";

// Emits {libraryId, projectId, title, message, restorable}; `message` is
// the text the user reads, naming where the edits are. The title is the
// cached guide's unless given; `restorable` false tells of edits that stay
// in the team folder (nothing to restore here).
void tell_edits_set_aside(core::App& app, const std::string& library_id, const std::string& guide_id,
                          const db::Pool& cache, const std::string& message,
                          const std::optional<std::string>& title = std::nullopt, bool restorable = true);

// The newest kept copy of the guide becomes a new local guide titled
// "<title> (my edits)", with the team folder's screenshots of the guide
// copied; the kept copy then goes. The new guide.
Result<db::models::Project> restore_set_aside_edits(core::App& app, core::AppState& state,
                                                    const std::string& library_id, const std::string& guide_id);

}  // namespace tesmora::collaboration

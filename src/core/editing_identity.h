#pragma once

// Who edits from this machine: its id, the author name stored with every
// change, and the team folder of a library id.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/app.h"
#include "core/state.h"
#include "util/result.h"

namespace tesmora::core {

inline constexpr std::string_view kDisplayNameKey = "collaboration_display_name";

// This machine's id.
std::string editing_machine_id(App& app);

// The stored display name (an empty one included), else the host name.
Result<std::string> editing_author(App& app, AppState& state);

// The registered team library's folder for a library id; none for no id,
// "local" or an id that is not registered (the lookup's error is dropped).
std::optional<std::filesystem::path> team_folder_of(AppState& state, const std::optional<std::string>& library_id);

}  // namespace tesmora::core

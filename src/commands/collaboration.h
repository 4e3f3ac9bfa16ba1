#pragma once

// The team-library commands: the collaboration settings and the registry.

#include "core/call.h"

namespace tesmora::commands {

// {libraries, display_name, initial_display_name, notify_shared,
// notify_updated, notify_deleted, machine_id}
Result<core::Json> get_collaboration_settings(core::Call& call);
// name: the stored display name (trimmed; the host name when blank).
Result<core::Json> set_collaboration_display_name(core::Call& call);

// name, path: the new library {id, name, path}.
Result<core::Json> add_collaboration_library(core::Call& call);
// id: null.
Result<core::Json> remove_collaboration_library(core::Call& call);
// libraryId: {path, exists}.
Result<core::Json> check_team_library_folder(core::Call& call);

}  // namespace tesmora::commands

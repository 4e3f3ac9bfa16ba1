#pragma once

// The team-library commands: the collaboration settings and the registry.

#include "app/call.h"

namespace tesmora::commands {

// {libraries, display_name, initial_display_name, notify_shared,
// notify_updated, notify_deleted, machine_id}
Result<app::Json> get_collaboration_settings(app::Call& call);
// name: the stored display name (trimmed; the host name when blank).
Result<app::Json> set_collaboration_display_name(app::Call& call);

// name, path: the new library {id, name, path}.
Result<app::Json> add_collaboration_library(app::Call& call);
// id: null.
Result<app::Json> remove_collaboration_library(app::Call& call);
// libraryId: {path, exists}.
Result<app::Json> check_team_library_folder(app::Call& call);

}  // namespace tesmora::commands

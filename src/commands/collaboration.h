#pragma once

// The team-library commands: the collaboration settings and the registry.

#include "app/call.h"

namespace tesmora::commands {

// {libraries, display_name, initial_display_name, notify_shared,
// notify_updated, notify_deleted, machine_id}
Result<app::Json> get_collaboration_settings(app::Call& call);
// name: the stored display name (trimmed; the host name when blank).
Result<app::Json> set_collaboration_display_name(app::Call& call);

}  // namespace tesmora::commands

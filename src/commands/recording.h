#pragma once

// The recording commands: start_recording and capture_manual_step run as
// tasks on the runtime, the other three on the main thread.

#include "app/call.h"

namespace tesmora::commands {

// projectId, libraryId (optional), insertAtIndex (optional); answers null.
Result<app::Json> start_recording(app::Call& call);
// No arguments; answers null.
Result<app::Json> capture_manual_step(app::Call& call);
// paused (boolean), then the application handle and the state.
Result<app::Json> set_pause_status(app::Call& call);
// The state; answers {"is_active":…,"is_paused":…,"project_id":…}.
Result<app::Json> get_recording_status(app::Call& call);
// The application handle, then the state. Blocks the main thread for the stop.
Result<app::Json> stop_recording(app::Call& call);

}  // namespace tesmora::commands

#pragma once

// The recording commands: start_recording and capture_manual_step run as
// tasks on the runtime, the other three on the main thread.

#include "core/call.h"

namespace tesmora::commands {

// projectId, libraryId (optional), insertAtIndex (optional); answers null.
Result<core::Json> start_recording(core::Call& call);
// No arguments; answers null.
Result<core::Json> capture_manual_step(core::Call& call);
// paused (boolean), then the application handle and the state.
Result<core::Json> set_pause_status(core::Call& call);
// The state; answers {"is_active":…,"is_paused":…,"project_id":…}.
Result<core::Json> get_recording_status(core::Call& call);
// The application handle, then the state. Blocks the main thread for the stop.
Result<core::Json> stop_recording(core::Call& call);

}  // namespace tesmora::commands

#pragma once

// The recording commands answered on the main thread.

#include "app/call.h"

namespace tesmora::commands {

// paused (boolean), then the application handle and the state.
Result<app::Json> set_pause_status(app::Call& call);
// The state; answers {"is_active":…,"is_paused":…,"project_id":…}.
Result<app::Json> get_recording_status(app::Call& call);
// The application handle, then the state. Blocks the main thread for the stop.
Result<app::Json> stop_recording(app::Call& call);

}  // namespace tesmora::commands

#pragma once

// Reading, pausing and stopping a recording, as the main-thread commands and
// the recorder widget's close use them.

#include "app/app.h"
#include "app/state.h"
#include "recorder/recording_status.h"
#include "util/result.h"

namespace tesmora::recorder {

// The flags of the shared recorder state and the guide being recorded into.
// Fails with "Mutex is poisoned".
Result<RecordingStatus> get_recording_status(app::AppState& state);

// Stores the flag at once, then emits recording_status_changed. Fails with
// "Mutex is poisoned" (the flag stays stored, nothing is emitted) or the
// emission's error.
Status set_pause_status(bool paused, app::App& app, app::AppState& state);

// Stops the running recording on the calling thread: a 100 ms pause, pending
// typing becomes a last step, the active flag is cleared, pending captures
// are awaited (polling every 10 ms, at most 2 s), the recording selection is
// cleared, recording_status_changed is emitted, "main" is shown and focused
// and the recorder widget is destroyed.
Status stop_recording(app::App& app, app::AppState& state);

}  // namespace tesmora::recorder

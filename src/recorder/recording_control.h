#pragma once

// The recording commands' bodies: starting, stopping, pausing, reading the
// state and capturing a manual step.

#include <cstdint>
#include <optional>
#include <string>

#include "core/app.h"
#include "core/state.h"
#include "recorder/recording_status.h"
#include "util/result.h"

namespace tesmora::recorder {

// Selects the guide, prepares it, creates the widget and marks the recorder
// active. A start while a recording runs first hands the old guide its
// pending typing.
Status start_recording(core::App& app, core::AppState& state, const std::string& project_id,
                       const std::optional<std::string>& library_id, std::optional<int32_t> insert_at_index);

// On the calling thread: a 100 ms pause, pending typing becomes a last step,
// the active flag is cleared, pending captures are awaited (every 10 ms, at
// most 2 s), the selection is cleared, recording_status_changed is emitted,
// "main" is shown and focused and the widget destroyed. A failed emission is
// answered after "main" is back and the widget gone.
Status stop_recording(core::App& app, core::AppState& state);

// Stores the flag at once, then emits recording_status_changed.
Status set_pause_status(bool paused, core::App& app, core::AppState& state);

Result<RecordingStatus> get_recording_status(core::AppState& state);

// A "manual" step at the last accepted action's point, or at the pointer.
void capture_manual_step(core::App& app, core::AppState& state);

}  // namespace tesmora::recorder

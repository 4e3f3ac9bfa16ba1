#pragma once

// The recording commands. start_recording and capture_manual_step run as
// tasks on the runtime; stop_recording, set_pause_status and
// get_recording_status on the main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "recorder/recorder_app.h"
#include "recorder/recording_status.h"
#include "util/result.h"

namespace tesmora::commands {

Status start_recording(const recorder::RecorderApp& app, recorder::RecorderState& state, const std::string& project_id,
                       const std::optional<std::string>& library_id, std::optional<int32_t> insert_at_index);
Status stop_recording(const recorder::RecorderApp& app, recorder::RecorderState& state);
Status set_pause_status(const recorder::RecorderApp& app, recorder::RecorderState& state, bool paused);
recorder::RecordingStatus get_recording_status(recorder::RecorderState& state);
Status capture_manual_step(const recorder::RecorderApp& app, recorder::RecorderState& state);

}  // namespace tesmora::commands

/*
 * Thin adapters between the page's calls and the recorder: a command reads its named arguments,
 * takes the state and hands both to the recorder function of the same name. TRY returns the first
 * error, so a bad argument ends the call before the recorder is reached.
 */
#include "commands/recording.h"

#include "core/state.h"
#include "recorder/recording_control.h"

namespace tesmora::commands {

Result<core::Json> start_recording(core::Call& call) {
  const auto project_id = TRY(call.string("projectId"));
  const auto library_id = TRY(call.optional_string("libraryId"));
  const auto insert_at = TRY(call.optional_int32("insertAtIndex"));
  auto state = TRY(call.state());
  TRY(recorder::start_recording(call.app(), *state, project_id, library_id, insert_at));
  return nullptr;
}

Result<core::Json> capture_manual_step(core::Call& call) {
  auto state = TRY(call.state());
  // The one recorder call here without TRY: the answer is null whatever comes of the capture, and
  // only a failure to get the state is reported.
  recorder::capture_manual_step(call.app(), *state);
  return nullptr;
}

Result<core::Json> set_pause_status(core::Call& call) {
  const bool paused = TRY(call.boolean("paused"));
  auto state = TRY(call.state());
  TRY(recorder::set_pause_status(paused, call.app(), *state));
  return nullptr;
}

Result<core::Json> get_recording_status(core::Call& call) {
  auto state = TRY(call.state());
  auto status = TRY(recorder::get_recording_status(*state));
  return recorder::to_json(status);
}

Result<core::Json> stop_recording(core::Call& call) {
  auto state = TRY(call.state());
  TRY(recorder::stop_recording(call.app(), *state));
  return nullptr;
}

}  // namespace tesmora::commands

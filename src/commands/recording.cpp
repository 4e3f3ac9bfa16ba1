#include "commands/recording.h"

#include "app/state.h"
#include "recorder/recording_control.h"

namespace tesmora::commands {

Result<app::Json> start_recording(app::Call& call) {
  const auto project_id = TRY(call.string("projectId"));
  const auto library_id = TRY(call.optional_string("libraryId"));
  const auto insert_at = TRY(call.optional_int32("insertAtIndex"));
  auto state = TRY(call.state());
  TRY(recorder::start_recording(call.app(), *state, project_id, library_id, insert_at));
  return nullptr;
}

Result<app::Json> capture_manual_step(app::Call& call) {
  auto state = TRY(call.state());
  recorder::capture_manual_step(call.app(), *state);
  return nullptr;
}

Result<app::Json> set_pause_status(app::Call& call) {
  const bool paused = TRY(call.boolean("paused"));
  auto state = TRY(call.state());
  TRY(recorder::set_pause_status(paused, call.app(), *state));
  return nullptr;
}

Result<app::Json> get_recording_status(app::Call& call) {
  auto state = TRY(call.state());
  auto status = TRY(recorder::get_recording_status(*state));
  return recorder::to_json(status);
}

Result<app::Json> stop_recording(app::Call& call) {
  auto state = TRY(call.state());
  TRY(recorder::stop_recording(call.app(), *state));
  return nullptr;
}

}  // namespace tesmora::commands

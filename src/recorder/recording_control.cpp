/*
 * Starts, pauses and stops a recording by changing the state that the input hook and the capture
 * tasks read. A start prepares guide, order counter and widget before it sets is_active, which
 * lets the hook act. A stop runs the other way: it hands over typed text, clears is_active, waits
 * for pending captures and only then resets the selection and the counter.
 */
#include "recorder/recording_control.h"

#include <limits>

#include "recorder/capture_task.h"
#include "recorder/recorder_services.h"
#include "recorder/recorder_widget.h"
#include "recorder/recording_guide.h"
#include "recorder/typing_run.h"
#include "util/id.h"

namespace tesmora::recorder {
namespace {

Status emit_status(core::App& app, const RecordingStatus& status) {
  return app.emit("recording_status_changed", to_json(status));
}

Point pointer_of(const RecorderShared& s) { return Point{s.pointer_x.load(), s.pointer_y.load()}; }

// Gives the text typed so far to a capture at the current pointer position; does nothing when
// there is no run.
void flush_typing(core::App& app, const std::shared_ptr<RecorderShared>& shared) {
  if (auto run = take_typing_run(*shared)) submit_typing(app, shared, pointer_of(*shared), std::move(*run));
}

Status select_guide(core::AppState& state, const std::string& project_id,
                    const std::optional<std::string>& library_id) {
  // The project lock is taken before the library lock, as in stop_recording. Keep that order,
  // since two threads taking them in opposite orders could block each other.
  auto project = TRY(lock_state(state.recording_project_id));
  *project = project_id;
  auto library = TRY(lock_state(state.recording_library_id));
  *library = library_id;
  return {};
}

// Returns when the count reaches zero or the timeout has passed. In the second case the stop goes
// on with captures still running, so a stuck task cannot hold it up for good.
void wait_for_pending_captures(const RecorderShared& shared) {
  auto& ticker = *shared.tuning.ticker;
  const auto start = ticker.now();
  while (shared.pending_captures.load() != 0) {
    if (ticker.elapsed_ms(start) >= shared.tuning.timings.stop_timeout.count()) {
      shared.tuning.lines.err("Warning: stop_recording timed out waiting for pending captures");
      return;
    }
    ticker.sleep(shared.tuning.timings.stop_poll);
  }
}

void clear_typing_context(RecorderShared& shared) {
  if (auto window = lock_state(shared.typing_window); window.ok()) (*window)->reset();
  if (auto point = lock_state(shared.typing_point); point.ok()) (*point)->reset();
  if (auto noun = lock_state(shared.typing_noun); noun.ok()) (*noun)->reset();
}

void bring_back_main(core::App& app) {
  // Does nothing without a main window; failures to show or focus it are ignored.
  if (auto main = app.window("main")) {
    (void)main->show();
    (void)main->set_focus();
  }
}

Status forget_guide_after_failed_widget(core::AppState& state) {
  auto project = TRY(lock_state(state.recording_project_id));
  project->reset();
  return {};
}

// Only while a recording runs do the screen and accessibility services read
// ahead under a resting pointer.
void follow_pointer(core::App& app, bool on) {
  accessibility_of(app).follow_pointer(on);
  screen_of(app).follow_pointer(on);
}

}  // namespace

Status start_recording(core::App& app, core::AppState& state, const std::string& project_id,
                       const std::optional<std::string>& library_id, std::optional<int32_t> insert_at_index) {
  // Checked before anything is changed, so a bad id leaves the state as it was.
  TRY(check_identifier(project_id));
  RecorderShared& shared = *state.recorder;
  // A start while a recording runs switches guides without a stop; what was
  // typed so far belongs to the old guide.
  if (shared.is_active.load()) flush_typing(app, state.recorder);
  TRY(select_guide(state, project_id, library_id));
  // The counter is set one lower because take_order_at_handover adds one: a first index of 5
  // stores 4, and the first action gets 5.
  const int32_t first_index = TRY(prepare_recording_guide(app, state, project_id, library_id, insert_at_index));
  // The counter holds the last order handed out (no wrap below the range).
  shared.next_order_index.store(first_index == std::numeric_limits<int32_t>::min() ? first_index : first_index - 1);
  if (auto created = create_recorder_widget(app, shared.tuning.lines); !created) {
    // Back to the value that take_order_at_handover reads as "no order to give".
    shared.next_order_index.store(-1);
    TRY(forget_guide_after_failed_widget(state));
    return created;
  }
  // From this store on the hook accepts presses, so the guide and the counter have to be in place
  // by now.
  shared.is_active.store(true);
  shared.is_paused.store(false);
  // Keeps the first manual step from using a click position left by an earlier recording.
  shared.click_captured.store(false);
  accessibility_of(app).keep_desktop_accessible(true);
  follow_pointer(app, true);
  TRY(emit_status(app, RecordingStatus{true, false, project_id}));
  widget_exclude_from_capture(app, shared.tuning.lines);
  return {};
}

Status stop_recording(core::App& app, core::AppState& state) {
  RecorderShared& shared = *state.recorder;
  // The recording is still active during this delay, so input arriving in it is recorded.
  shared.tuning.ticker->sleep(shared.tuning.timings.stop_delay);
  flush_typing(app, state.recorder);
  // Cleared before the wait, as new presses would otherwise keep raising the count being waited
  // on.
  shared.is_active.store(false);
  wait_for_pending_captures(shared);
  follow_pointer(app, false);
  accessibility_of(app).keep_desktop_accessible(false);
  // Drops the stored field so that it is not taken for the field of the next recording's typing.
  clear_typing_context(shared);
  shared.is_paused.store(false);
  // Both selection locks stay held to the end of the stop.
  auto project = TRY(lock_state(state.recording_project_id));
  project->reset();
  auto library = TRY(lock_state(state.recording_library_id));
  library->reset();
  shared.next_order_index.store(-1);
  auto emitted = emit_status(app, RecordingStatus{false, false, std::nullopt});
  // The user gets the main window back even when the pages could not be
  // told; the emission's error is answered afterwards.
  bring_back_main(app);
  destroy_recorder_widget(app, shared.tuning.lines);
  return emitted;
}

Status set_pause_status(bool paused, core::App& app, core::AppState& state) {
  state.recorder->is_paused.store(paused);
  // Reading ahead resumes only if a recording is running, so lifting a pause while idle does not
  // switch it on.
  follow_pointer(app, state.recorder->is_active.load() && !paused);
  // Copied, so the lock is not held while the status is sent.
  std::optional<std::string> project = *TRY(lock_state(state.recording_project_id));
  return emit_status(app, RecordingStatus{state.recorder->is_active.load(), paused, std::move(project)});
}

Result<RecordingStatus> get_recording_status(core::AppState& state) {
  RecordingStatus status;
  status.is_active = state.recorder->is_active.load();
  status.is_paused = state.recorder->is_paused.load();
  status.project_id = *TRY(lock_state(state.recording_project_id));
  return status;
}

void capture_manual_step(core::App& app, core::AppState& state) {
  RecorderShared& s = *state.recorder;
  // Prefers the last captured click, since the pointer may by now rest on the button that asked
  // for the step.
  Point point = s.click_captured.load() ? Point{s.captured_click_x.load(), s.captured_click_y.load()} : pointer_of(s);
  submit_capture(app, state.recorder, point, "manual", std::nullopt);
}

}  // namespace tesmora::recorder

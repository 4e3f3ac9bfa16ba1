#include "commands/recording.h"

#include <mutex>

#include "recorder/capture_task.h"
#include "recorder/recorder_widget.h"
#include "recorder/typing_run.h"
#include "util/id.h"

namespace tesmora::commands {
namespace {

using recorder::Point;
using recorder::RecorderApp;
using recorder::RecorderShared;
using recorder::RecorderState;
using recorder::RecordingStatus;

Status emit_status(const RecorderApp& app, const RecordingStatus& status) {
  return app.env->shell->emit("recording_status_changed", recorder::to_json(status));
}

Point pointer_of(const RecorderShared& s) { return Point{s.pointer_x.load(), s.pointer_y.load()}; }

// Pending typing goes to the guide it was typed for.
void flush_typing(const RecorderApp& app, const std::shared_ptr<RecorderShared>& shared) {
  if (auto run = recorder::take_typing_run(*shared)) recorder::submit_typing(app, shared, pointer_of(*shared), std::move(*run));
}

void select_guide(RecorderState& state, const std::string& project_id, const std::optional<std::string>& library_id) {
  std::lock_guard project_lock(state.selection.project_mutex);
  state.selection.project_id = project_id;
  std::lock_guard library_lock(state.selection.library_mutex);
  state.selection.library_id = library_id;
}

void wait_for_pending_captures(const RecorderApp& app, RecorderShared& shared) {
  auto& ticker = *app.env->ticker;
  const auto start = ticker.now();
  while (shared.pending_captures.load() != 0) {
    if (ticker.elapsed_ms(start) >= app.env->timings.stop_timeout.count()) {
      app.env->lines.err("Warning: stop_recording timed out waiting for pending captures");
      return;
    }
    ticker.sleep(app.env->timings.stop_poll);
  }
}

void clear_typing_context(RecorderShared& shared) {
  {
    std::lock_guard lock(shared.typing_window_mutex);
    shared.typing_window.reset();
  }
  std::lock_guard lock(shared.typing_point_mutex);
  shared.typing_point.reset();
}

void bring_back_main(const RecorderApp& app) {
  if (auto main = app.env->shell->window("main")) {
    (void)main->show();
    (void)main->set_focus();
  }
}

}  // namespace

Status start_recording(const RecorderApp& app, RecorderState& state, const std::string& project_id,
                       const std::optional<std::string>& library_id, std::optional<int32_t> insert_at_index) {
  TRY(check_identifier(project_id));
  RecorderShared& shared = *state.recorder;
  // A start while a recording runs switches guides without a stop.
  if (shared.is_active.load()) flush_typing(app, state.recorder);
  select_guide(state, project_id, library_id);
  const int32_t first_index = TRY(state.store->prepare_guide(project_id, library_id, insert_at_index));
  shared.next_order_index.store(first_index - 1);
  if (auto created = recorder::create_recorder_widget(app); !created) {
    shared.next_order_index.store(-1);
    std::lock_guard lock(state.selection.project_mutex);
    state.selection.project_id.reset();
    return created;
  }
  shared.is_active.store(true);
  shared.is_paused.store(false);
  shared.click_captured.store(false);
  TRY(emit_status(app, RecordingStatus{true, false, project_id}));
  recorder::widget_exclude_from_capture(app);
  return {};
}

Status stop_recording(const RecorderApp& app, RecorderState& state) {
  RecorderShared& shared = *state.recorder;
  app.env->ticker->sleep(app.env->timings.stop_delay);
  flush_typing(app, state.recorder);
  shared.is_active.store(false);
  wait_for_pending_captures(app, shared);
  clear_typing_context(shared);
  shared.is_paused.store(false);
  // Both selection locks stay held to the end: tasks that poll meanwhile
  // see the stop completed.
  std::lock_guard project_lock(state.selection.project_mutex);
  state.selection.project_id.reset();
  std::lock_guard library_lock(state.selection.library_mutex);
  state.selection.library_id.reset();
  shared.next_order_index.store(-1);
  auto emitted = emit_status(app, RecordingStatus{false, false, std::nullopt});
  // The user gets the main window back even when the pages could not be
  // told; the error is answered afterwards.
  bring_back_main(app);
  recorder::destroy_recorder_widget(app);
  return emitted;
}

Status set_pause_status(const RecorderApp& app, RecorderState& state, bool paused) {
  state.recorder->is_paused.store(paused);
  std::optional<std::string> project;
  {
    std::lock_guard lock(state.selection.project_mutex);
    project = state.selection.project_id;
  }
  return emit_status(app, RecordingStatus{state.recorder->is_active.load(), paused, std::move(project)});
}

RecordingStatus get_recording_status(RecorderState& state) {
  RecordingStatus status;
  status.is_active = state.recorder->is_active.load();
  status.is_paused = state.recorder->is_paused.load();
  std::lock_guard lock(state.selection.project_mutex);
  status.project_id = state.selection.project_id;
  return status;
}

Status capture_manual_step(const RecorderApp& app, RecorderState& state) {
  RecorderShared& s = *state.recorder;
  Point point = s.click_captured.load() ? Point{s.captured_click_x.load(), s.captured_click_y.load()} : pointer_of(s);
  recorder::submit_capture(app, state.recorder, point, "manual", std::nullopt);
  return {};
}

}  // namespace tesmora::commands

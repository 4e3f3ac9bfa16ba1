#include "recorder/recording_control.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace tesmora::recorder {
namespace {

using namespace std::chrono_literals;

constexpr auto kStopSettle = 100ms;
constexpr auto kPendingPoll = 10ms;
constexpr auto kPendingWait = 2s;

Result<std::optional<std::string>> recording_project(app::AppState& state) {
  auto guard = TRY(app::lock_state(state.recording_project_id));
  return *guard;
}

// Typing not yet turned into a step; the input hook keeps none so far.
Status flush_pending_typing(app::App&, app::AppState&) { return {}; }

void wait_for_pending_captures(const RecorderShared& recorder) {
  const auto deadline = std::chrono::steady_clock::now() + kPendingWait;
  while (recorder.pending_captures.load() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      std::fputs("Warning: stop_recording timed out waiting for pending captures\n", stderr);
      return;
    }
    std::this_thread::sleep_for(kPendingPoll);
  }
}

Status clear_selection(app::AppState& state) {
  {
    auto project = TRY(app::lock_state(state.recording_project_id));
    project->reset();
  }
  auto library = TRY(app::lock_state(state.recording_library_id));
  library->reset();
  return {};
}

Status show_main_and_close_widget(app::App& app) {
  if (auto main = app.window("main")) {
    TRY(main->show());
    TRY(main->set_focus());
  }
  if (auto widget = app.window("widget")) TRY(widget->destroy());
  return {};
}

}  // namespace

Result<RecordingStatus> get_recording_status(app::AppState& state) {
  RecordingStatus status;
  status.is_active = state.recorder->is_active.load();
  status.is_paused = state.recorder->is_paused.load();
  status.project_id = TRY(recording_project(state));
  return status;
}

Status set_pause_status(bool paused, app::App& app, app::AppState& state) {
  state.recorder->is_paused.store(paused);
  RecordingStatus status;
  status.is_active = state.recorder->is_active.load();
  status.is_paused = paused;
  status.project_id = TRY(recording_project(state));
  return app.emit("recording_status_changed", to_json(status));
}

Status stop_recording(app::App& app, app::AppState& state) {
  std::this_thread::sleep_for(kStopSettle);
  TRY(flush_pending_typing(app, state));
  state.recorder->is_active.store(false);
  wait_for_pending_captures(*state.recorder);
  TRY(clear_selection(state));
  RecordingStatus status;
  status.is_active = false;
  status.is_paused = state.recorder->is_paused.load();
  TRY(app.emit("recording_status_changed", to_json(status)));
  return show_main_and_close_widget(app);
}

}  // namespace tesmora::recorder

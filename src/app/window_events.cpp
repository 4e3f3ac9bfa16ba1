/*
 * Turns events of the windows "widget" and "main" into actions on the recording and the program.
 * on_window_event picks the action by label and kind, and an event that fits no branch passes
 * untouched. The state is asked for anew at each event, since it may not be registered yet.
 */
#include "app/window_events.h"

#include "core/state.h"
#include "recorder/recording_control.h"

namespace tesmora::app {
namespace {

void on_widget_close(core::App& app, platform::WindowEvent& event) {
  event.prevent_close();
  if (auto state = app.try_state()) (void)recorder::stop_recording(app, *state);
}

void on_main_close(core::App& app, platform::Window& window, platform::WindowEvent& event) {
  auto state = app.try_state();
  // Without a registered state the close is treated as one with no recording, so the program can
  // still be ended during start-up.
  if (!state || !state->recorder->is_active.load()) {
    app.request_exit(0);
    return;
  }
  event.prevent_close();
  // Each request is made whatever the one before it answered.
  (void)window.show();
  (void)window.unminimize();
  (void)window.set_focus();
  (void)app.emit("recording_close_confirm_needed", nullptr);
}

}  // namespace

void on_window_event(core::App& app, platform::Window& window, platform::WindowEvent& event) {
  const std::string label = window.label();
  using Kind = platform::WindowEventKind;
  if (label == "widget" && event.kind == Kind::CloseRequested) {
    on_widget_close(app, event);
  } else if (label == "main" && event.kind == Kind::CloseRequested) {
    on_main_close(app, window, event);
  } else if (label == "main" && event.kind == Kind::Focus) {
    if (auto state = app.try_state()) core::record_main_window_focus(*state, *app.services().clock, event.focused);
  }
}

void on_second_instance(core::App& app, const std::vector<std::string>&, const std::string&) {
  auto main = app.window("main");
  if (!main) return;
  (void)main->unminimize();
  (void)main->set_focus();
}

}  // namespace tesmora::app

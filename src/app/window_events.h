#pragma once

// The closing rules of the two windows and the main window's focus time.
// Called by the shell on the main thread for every window event.

#include <string>
#include <vector>

#include "core/app.h"
#include "platform/shell.h"

namespace tesmora::app {

// "widget" close: refused, the recording is stopped (which destroys it).
// "main" close: ends the program with exit code 0, unless a recording runs
// (paused or not): then the close is refused, "main" is shown, restored and
// focused and the page gets recording_close_confirm_needed.
// "main" focus change: recorded in the state.
void on_window_event(core::App& app, platform::Window& window, platform::WindowEvent& event);

// A second start brings "main" forward (unminimise, then focus; no show).
// Its arguments and working folder have no effect.
void on_second_instance(core::App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace tesmora::app

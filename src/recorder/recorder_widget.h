#pragma once

// The recorder widget: the small window "widget" that shows the recording
// state and offers manual capture, pause and stop while the main window is
// hidden.

#include <string_view>

#include "core/app.h"
#include "core/recorder_tuning.h"
#include "platform/shell.h"

namespace tesmora::recorder {

inline constexpr std::string_view kWidgetLabel = "widget";
inline constexpr std::string_view kWidgetTitle = "Tesmora Recorder";

// The window as it is built: hidden, undecorated, on top, no taskbar entry,
// no focus, 240 x 60.
platform::WindowConfig recorder_widget_config();

// Replaces any existing widget by a new one; fails with the builder's text.
Status create_recorder_widget(core::App& app, const RecorderLines& lines);
// Keeps the widget out of screenshots; a failure is only written to standard
// error.
void widget_exclude_from_capture(core::App& app, const RecorderLines& lines);
// Destroys the widget if there is one; a failure is only written to standard
// error.
void destroy_recorder_widget(core::App& app, const RecorderLines& lines);

}  // namespace tesmora::recorder

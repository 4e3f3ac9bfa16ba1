/*
 * Builds, hides from captures and destroys the recorder's small window, which is found again by
 * its label. Creation comes before the exclusion, which gives up when no such window exists.
 */
#include "recorder/recorder_widget.h"

#include <fmt/format.h>

#include "recorder/recorder_services.h"

namespace tesmora::recorder {

platform::WindowConfig recorder_widget_config() {
  platform::WindowConfig config;
  config.label = std::string(kWidgetLabel);
  config.title = std::string(kWidgetTitle);
  config.url = "index.html";
  config.width = 240;
  config.height = 60;
  config.resizable = false;
  config.decorations = false;
  config.always_on_top = true;
  config.skip_taskbar = true;
  config.visible = false;
  // Keeps the keyboard focus in the program being recorded.
  config.focus = false;
  return config;
}

Status create_recorder_widget(core::App& app, const RecorderLines& lines) {
  // Clears away a widget left from an earlier start, so that the label is free; a failed destroy
  // is logged and creation is still tried.
  destroy_recorder_widget(app, lines);
  auto window = app.shell().create_window(recorder_widget_config());
  if (!window) return err(std::move(window).error());
  return {};
}

void widget_exclude_from_capture(core::App& app, const RecorderLines& lines) {
  auto fail = [&](std::string_view text) { lines.err(fmt::format("widget_exclude_from_capture: {}", text)); };
  // The window is looked up by label, but the screen service is given its title.
  if (!app.window(kWidgetLabel)) return fail("webview window \"widget\" not found");
  // X11 has no per-window capture exclusion; the screen service keeps the
  // widget out of its own captures instead.
  if (auto excluded = screen_of(app).exclude_from_capture(kWidgetTitle); !excluded) fail(excluded.error());
}

void destroy_recorder_widget(core::App& app, const RecorderLines& lines) {
  auto window = app.window(kWidgetLabel);
  // Having no widget is not an error, so this can be called at any time.
  if (!window) return;
  if (auto destroyed = window->destroy(); !destroyed)
    lines.err(fmt::format("recorder_widget_window: destroy failed: {}", destroyed.error()));
}

}  // namespace tesmora::recorder

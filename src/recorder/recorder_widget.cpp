#include "recorder/recorder_widget.h"

#include <fmt/format.h>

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
  config.focus = false;
  return config;
}

Status create_recorder_widget(const RecorderApp& app) {
  destroy_recorder_widget(app);
  auto window = app.env->shell->create_window(recorder_widget_config());
  if (!window) return err(std::move(window).error());
  return {};
}

void widget_exclude_from_capture(const RecorderApp& app) {
  auto fail = [&](std::string_view text) { app.env->lines.err(fmt::format("widget_exclude_from_capture: {}", text)); };
  if (!app.env->shell->window(kWidgetLabel)) return fail("webview window \"widget\" not found");
  if (auto excluded = app.env->screen->exclude_from_capture(kWidgetTitle); !excluded) fail(excluded.error());
}

void destroy_recorder_widget(const RecorderApp& app) {
  auto window = app.env->shell->window(kWidgetLabel);
  if (!window) return;
  if (auto destroyed = window->destroy(); !destroyed)
    app.env->lines.err(fmt::format("recorder_widget_window: destroy failed: {}", destroyed.error()));
}

}  // namespace tesmora::recorder

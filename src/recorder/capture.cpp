#include "recorder/capture.h"

#include <filesystem>

#include "recorder/monitor_list.h"
#include "recorder/recorder_services.h"
#include "util/text.h"

namespace tesmora::recorder {

std::optional<GuideTarget> selection_at_handover(core::App& app) {
  auto state = app.try_state();
  if (!state) return std::nullopt;
  return copy_selection(*state);
}

std::optional<GuideTarget> wait_for_guide(RecorderShared& shared, core::AppState& state,
                                          const std::optional<GuideTarget>& carried, Ticker::Clock::time_point start) {
  if (carried) return carried;
  auto& ticker = *shared.tuning.ticker;
  const int64_t limit = shared.tuning.timings.guide_wait.count();
  for (;;) {
    if (auto target = copy_selection(state)) return target;
    if (ticker.elapsed_ms(start) > limit) return std::nullopt;
    ticker.sleep(shared.tuning.timings.poll);
  }
}

int32_t order_or_wait(RecorderShared& shared, std::optional<int32_t> order, Ticker::Clock::time_point start) {
  if (order) return *order;
  auto& ticker = *shared.tuning.ticker;
  const int64_t limit = shared.tuning.timings.guide_wait.count();
  while (shared.next_order_index.load() == -1 && ticker.elapsed_ms(start) <= limit)
    ticker.sleep(shared.tuning.timings.poll);
  // Still -1 after the wait: this gives order 0 and leaves the counter at 0.
  return raise_order_index(shared);
}

std::string process_name_of(const std::string& executable_path) {
  if (executable_path.empty()) return "Unknown";
  std::string name = std::filesystem::path(executable_path).filename().string();
  if (name.empty()) name = executable_path;
  // The path is the system's bytes; the stored text stays valid UTF-8.
  return to_utf8(to_u32(name));
}

std::optional<Capture> capture_monitor(core::App& app, const platform::MonitorInfo& monitor, bool of_user_window,
                                       std::optional<Point> press) {
  auto& screen = screen_of(app);
  auto image = press ? screen.capture_monitor_at_press(monitor, press->x, press->y) : screen.capture_monitor(monitor);
  if (!image) return std::nullopt;
  Capture capture;
  capture.image = std::move(*image);
  capture.monitor_x = monitor.x;
  capture.monitor_y = monitor.y;
  auto& windows = window_info_of(app);
  auto fg = of_user_window ? windows.user_window() : windows.foreground_window();
  if (fg) {
    capture.window_title = fg->title;
    capture.process_name = process_name_of(fg->executable_path);
  } else {
    capture.window_title = "Unknown";
    capture.process_name = "Unknown";
  }
  // A click belongs to the window it was made on, also when that window
  // does not take the focus (a menu, a window of a program that names none)
  // or is gone by now (a dialog the click closed); an untitled one (a menu)
  // leaves the title to the foreground window.
  if (press) {
    if (auto under = windows.window_at_press(press->x, press->y)) {
      capture.process_name = process_name_of(under->executable_path);
      if (!under->title.empty() || !fg) capture.window_title = under->title.empty() ? "Unknown" : under->title;
    }
  }
  return capture;
}

std::optional<Capture> capture_at_press(core::App& app, core::AppState& state, Point point) {
  auto monitor = monitor_for_point(state.displays, screen_of(app), point);
  if (!monitor) return std::nullopt;
  return capture_monitor(app, *monitor, false, point);
}

}  // namespace tesmora::recorder

#pragma once

// The pieces both capture tasks share: waiting for the guide and the order,
// and the screenshot of the monitor under an action with the foreground
// window's title and process.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/app.h"
#include "core/point.h"
#include "core/recorder_shared.h"
#include "core/state.h"
#include "recorder/recording_selection.h"
#include "util/rgba_image.h"

namespace tesmora::recorder {

struct Capture {
  RgbaImage image;
  std::string window_title;
  std::string process_name;
  int32_t monitor_x = 0;
  int32_t monitor_y = 0;
};

// Lowers pending_captures exactly once, however the task ends.
class PendingCaptureGuard {
 public:
  explicit PendingCaptureGuard(std::shared_ptr<RecorderShared> shared) : shared_(std::move(shared)) {}
  ~PendingCaptureGuard() { shared_->pending_captures.fetch_sub(1); }
  PendingCaptureGuard(const PendingCaptureGuard&) = delete;
  PendingCaptureGuard& operator=(const PendingCaptureGuard&) = delete;

 private:
  std::shared_ptr<RecorderShared> shared_;
};

// The selection at the moment an action is handed over; nullopt while no
// state is registered or no guide is selected yet.
std::optional<GuideTarget> selection_at_handover(core::App& app);

// The guide the action carries, else the recording selection polled until
// it is set or the wait is over (nullopt: the action is dropped).
std::optional<GuideTarget> wait_for_guide(RecorderShared& shared, core::AppState& state,
                                          const std::optional<GuideTarget>& carried, Ticker::Clock::time_point start);

// The order the action carries, else the next one once the recording
// numbers steps (0 when it never does within the wait).
int32_t order_or_wait(RecorderShared& shared, std::optional<int32_t> order, Ticker::Clock::time_point start);

// The last component of the executable's path ("Unknown" when the path is
// not known).
std::string process_name_of(const std::string& executable_path);

// Screenshot of the monitor, with the foreground window; nullopt when the
// capture fails.
// `of_user_window`: the window is the one the user worked in last, not the
// foreground one (a manual step, taken from the recorder's own widget).
// `press`: the point where a button went down; the screen is shown as it
// was at that press, as far as the screen service can tell.
std::optional<Capture> capture_monitor(core::App& app, const platform::MonitorInfo& monitor,
                                       bool of_user_window = false, std::optional<Point> press = std::nullopt);

// The monitor under the point where a button went down, and its screenshot.
std::optional<Capture> capture_at_press(core::App& app, core::AppState& state, Point point);

}  // namespace tesmora::recorder

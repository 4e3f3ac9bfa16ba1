/*
 * Carries one left click from hand-over to a stored step, gathering its text and screenshot at
 * once and deciding only at the end whether the click still counts. The waits for guide and order
 * share one start time, and the guard lowers the pending count on every way out.
 */
#include "recorder/click_capture_task.h"

#include <fmt/format.h>

#include "recorder/capture.h"
#include "recorder/element_description.h"
#include "recorder/own_window_filter.h"
#include "recorder/recorder_services.h"
#include "recorder/step_persistence.h"

namespace tesmora::recorder {

void run_click_capture_task(core::App& app, ClickRequest request) {
  RecorderShared& shared = *request.shared;
  const auto start = shared.tuning.ticker->now();
  PendingCaptureGuard pending(request.shared);
  auto state = app.try_state();
  if (!state) return;

  auto target = wait_for_guide(shared, *state, request.target, start);
  if (!target) return;
  if (is_click_on_own_app(window_info_of(app), request.point, true)) return;
  shared.captured_click_x.store(request.point.x);
  shared.captured_click_y.store(request.point.y);
  shared.click_captured.store(true);
  const int32_t order = order_or_wait(shared, request.order, start);

  auto described = click_instruction_at_point(accessibility_of(app), "click", request.point.x, request.point.y);
  std::string instruction = described ? *described : "Click here:";
  // Taken before the double click wait, as the screen may change during it.
  auto capture = capture_at_press(app, *state, request.point);

  // The generation is compared only after this wait: for a click with generation 7, a superseded
  // value of 7 drops it and a value of 6 keeps it.
  shared.tuning.ticker->double_click_wait(shared.tuning.timings.double_click_wait);
  // Only the second press of a double click supersedes the click it
  // completes; a new single click elsewhere leaves this one standing.
  if (shared.superseded_click_generation.load() == request.generation) return;

  CapturedAction action{std::move(*target), "click", std::move(instruction), request.point, order, std::move(capture)};
  if (auto saved = save_captured_step(app, *state, shared, std::move(action)); !saved)
    shared.tuning.lines.err(fmt::format("Capture error: {}", saved.error()));
}

}  // namespace tesmora::recorder

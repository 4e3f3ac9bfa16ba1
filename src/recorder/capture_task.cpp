/*
 * Turns a recorded action into a stored step in two stages. The calling thread fixes the order and
 * guide and counts the action; a spawned task then waits for whatever was still missing, drops
 * actions on the program's own windows, writes the instruction, takes the screenshot and saves.
 * The action's point is passed by reference through the instruction and screenshot steps, and
 * either may move it, so their order matters.
 */
#include "recorder/capture_task.h"

#include <fmt/format.h>

#include "recorder/capture.h"
#include "recorder/element_description.h"
#include "recorder/monitor_list.h"
#include "recorder/own_window_filter.h"
#include "recorder/recorder_services.h"
#include "recorder/step_persistence.h"

namespace tesmora::recorder {
namespace {

void hand_over(core::App& app, const std::shared_ptr<RecorderShared>& shared, CaptureRequest request) {
  request.shared = shared;
  // Order and selection are read here rather than in the task, so tasks that finish out of turn
  // still keep the order in which the actions were handed over.
  request.order = take_order_at_handover(*shared);
  request.target = selection_at_handover(app);
  // Raised before the spawn, because the task's guard lowers it and a quick task could otherwise
  // lower it first.
  shared->pending_captures.fetch_add(1);
  // The task holds app by reference, so app must outlive it.
  app.runtime().spawn("run_capture_task",
                      [&app, request = std::move(request)]() mutable { run_capture_task(app, std::move(request)); });
}

bool filter_by_windows(std::string_view kind) {
  return kind == "click" || kind == "right_click" || kind == "double_click";
}

// Moves the point to the centre of the focused element when that is known. A "keypress" of Enter
// in a field described as Search gives Press: "Enter" in "Search"; without a description it gives
// Press: Enter, unquoted.
std::string key_instruction(core::App& app, const CaptureRequest& request, Point& point) {
  std::string_view verb = request.kind == "keypress" ? "Press" : "Shortcut";
  const std::string k = request.text.value_or("");
  auto focused = focused_element_description(accessibility_of(app));
  std::string description = focused ? focused->description : "";
  if (focused && focused->point) point = *focused->point;
  if (description.empty()) return fmt::format("{}: {}", verb, k);
  return fmt::format("{}: \"{}\" in \"{}\"", verb, k, description);
}

std::string typing_instruction(core::App& app, const CaptureRequest& request, Point& point) {
  const std::string k = request.text.value_or("");
  if (request.typing_point) point = *request.typing_point;
  // What the run recorded comes before a fresh query, since the focus may have moved since the
  // typing.
  if (request.typing_window) return fmt::format("Type: \"{}\" in \"{}\"", k, *request.typing_window);
  if (request.typing_noun) return fmt::format("Type: \"{}\" in the {}", k, *request.typing_noun);
  if (auto typed = focused_type_instruction(accessibility_of(app), k)) return *typed;
  return fmt::format("Type: \"{}\"", k);
}

std::string instruction_for(core::App& app, const CaptureRequest& request, Point& point) {
  if (request.kind == "keypress" || request.kind == "shortcut") return key_instruction(app, request, point);
  if (request.kind == "manual") return "Manual Step";
  if (request.kind == "typing") return typing_instruction(app, request, point);
  auto at_point = click_instruction_at_point(accessibility_of(app), request.kind, point.x, point.y);
  return click_instruction_or_fallback(at_point, request.kind);
}

// Typing gets no screenshot. For a manual step on a monitor at x 1920 with width 1920, the point's
// x becomes 1920 + 960 = 2880.
std::optional<Capture> capture_for(core::App& app, core::AppState& state, const std::string& kind, Point& point) {
  if (kind == "typing") return std::nullopt;
  auto monitor = monitor_for_point(state.displays, screen_of(app), point);
  if (!monitor) return std::nullopt;
  // A manual step points at the middle of its monitor.
  if (kind == "manual") point = Point{monitor->x + monitor->width / 2, monitor->y + monitor->height / 2};
  if (filter_by_windows(kind)) return capture_monitor(app, *monitor, false, point);
  return capture_monitor(app, *monitor, kind == "manual");
}

}  // namespace

void submit_capture(core::App& app, const std::shared_ptr<RecorderShared>& shared, Point point, std::string kind,
                    std::optional<std::string> text) {
  CaptureRequest request;
  request.kind = std::move(kind);
  request.point = point;
  request.text = std::move(text);
  hand_over(app, shared, std::move(request));
}

void submit_typing(core::App& app, const std::shared_ptr<RecorderShared>& shared, Point point, TypingRun run) {
  CaptureRequest request;
  request.kind = "typing";
  request.point = point;
  request.text = std::move(run.text);
  request.typing_window = std::move(run.window);
  request.typing_point = run.point;
  request.typing_noun = std::move(run.noun);
  hand_over(app, shared, std::move(request));
}

void run_capture_task(core::App& app, CaptureRequest request) {
  RecorderShared& shared = *request.shared;
  // Both waits below measure from this one start, so together they share a single guide_wait
  // limit.
  const auto start = shared.tuning.ticker->now();
  PendingCaptureGuard pending(request.shared);
  auto state = app.try_state();
  if (!state) return;

  auto target = wait_for_guide(shared, *state, request.target, start);
  if (!target) return;
  // Comes before order_or_wait, so a dropped action that carries no order does not use up a
  // number.
  if (request.kind != "manual" &&
      is_click_on_own_app(window_info_of(app), request.point, filter_by_windows(request.kind)))
    return;
  const int32_t order = order_or_wait(shared, request.order, start);
  // A copy, which the instruction may move to the element; the values stored below and the choice
  // of monitor then follow the moved point.
  Point point = request.point;
  std::string instruction = instruction_for(app, request, point);
  if (request.kind != "manual") {
    shared.captured_click_x.store(point.x);
    shared.captured_click_y.store(point.y);
    // Set after both coordinates, so a thread that sees the flag finds them written.
    shared.click_captured.store(true);
  }
  auto capture = capture_for(app, *state, request.kind, point);
  // Built after the capture because a manual step gets its final point there. An empty capture
  // does not stop the save.
  CapturedAction action{std::move(*target), request.kind, std::move(instruction), point, order, std::move(capture)};
  if (auto saved = save_captured_step(app, *state, shared, std::move(action)); !saved)
    shared.tuning.lines.err(fmt::format("Capture error: {}", saved.error()));
}

}  // namespace tesmora::recorder

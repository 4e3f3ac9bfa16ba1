#pragma once

// Every action except the single left click: numbered and counted at
// hand-over, then captured and stored by its own task.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "recorder/element_description.h"
#include "recorder/recorder_app.h"
#include "recorder/typing_run.h"

namespace tesmora::recorder {

struct CaptureRequest {
  std::shared_ptr<RecorderShared> shared;  // whose pending_captures counts this action
  std::string kind;  // "double_click", "right_click", "typing", "keypress", "shortcut", "manual"
  Point point;
  std::optional<int32_t> order;
  std::optional<std::string> text;  // key or combination; the typed text
  std::optional<GuideTarget> target;  // the selection at hand-over
  std::optional<std::string> typing_window;  // "typing": the focused element when the run began
  std::optional<Point> typing_point;
};

// Takes the next order and the selection, raises pending_captures and starts
// the task; returns at once.
void submit_capture(const RecorderApp& app, const std::shared_ptr<RecorderShared>& shared, Point point,
                    std::string kind, std::optional<std::string> text);
void submit_typing(const RecorderApp& app, const std::shared_ptr<RecorderShared>& shared, Point point, TypingRun run);

void run_capture_task(const RecorderApp& app, CaptureRequest request);

// The selection at the moment of hand-over; nullopt when no state is
// registered or no guide is selected yet.
std::optional<GuideTarget> selection_at_handover(const RecorderApp& app);

}  // namespace tesmora::recorder

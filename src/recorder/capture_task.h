#pragma once

// Every action except the single left click: numbered, counted and given
// its guide at hand-over, then described, captured and stored by its own
// task on the runtime.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/app.h"
#include "core/point.h"
#include "core/recorder_shared.h"
#include "recorder/recording_selection.h"
#include "recorder/typing_run.h"

namespace tesmora::recorder {

struct CaptureRequest {
  std::shared_ptr<RecorderShared> shared;  // whose pending_captures counts this action
  std::string kind;                        // "double_click", "right_click", "typing", "keypress", "shortcut", "manual"
  Point point;
  std::optional<int32_t> order;
  std::optional<std::string> text;           // the key or combination; the typed text
  std::optional<GuideTarget> target;         // the selection at hand-over
  std::optional<std::string> typing_window;  // "typing": the focused element when the run began
  std::optional<Point> typing_point;
  std::optional<std::string> typing_noun;
};

// Takes the next order and the selection, raises pending_captures and starts
// the task; returns at once.
void submit_capture(core::App& app, const std::shared_ptr<RecorderShared>& shared, Point point, std::string kind,
                    std::optional<std::string> text);
void submit_typing(core::App& app, const std::shared_ptr<RecorderShared>& shared, Point point, TypingRun run);

void run_capture_task(core::App& app, CaptureRequest request);

}  // namespace tesmora::recorder

#pragma once

// A single left click: described, captured, then held back while a second
// press may still turn it into a double click.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/app.h"
#include "core/point.h"
#include "core/recorder_shared.h"
#include "recorder/recording_selection.h"

namespace tesmora::recorder {

struct ClickRequest {
  std::shared_ptr<RecorderShared> shared;
  Point point;
  std::optional<int32_t> order;
  uint64_t generation = 0;            // click_generation right after this click raised it
  std::optional<GuideTarget> target;  // the selection at hand-over
};

void run_click_capture_task(core::App& app, ClickRequest request);

}  // namespace tesmora::recorder

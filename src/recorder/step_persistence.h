#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/app.h"
#include "core/point.h"
#include "core/recorder_shared.h"
#include "core/state.h"
#include "recorder/capture.h"
#include "recorder/recording_selection.h"

namespace tesmora::recorder {

struct CapturedAction {
  GuideTarget target;
  std::string kind;
  std::string instruction;
  Point point;  // screen pixels
  int32_t order = 0;
  std::optional<Capture> capture;
};

// "projects/<guide>/images/<file>", always with "/".
std::string step_image_path(std::string_view project_id, std::string_view file_name);

// The click point relative to the monitor, each coordinate raised to 0 when
// not positive; nullopt for kinds that store no point.
std::optional<Point> relative_click_point(std::string_view kind, Point point, int32_t monitor_x, int32_t monitor_y);

// Writes the screenshot, inserts the step and emits "step_captured". When
// the insert fails, the screenshot just written is deleted again.
Status save_captured_step(core::App& app, core::AppState& state, const RecorderShared& shared, CapturedAction action);

}  // namespace tesmora::recorder

#include "recorder/step_persistence.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "db/storage_layout.h"
#include "util/id.h"
#include "util/png.h"

namespace tesmora::recorder {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 6> kKindsWithPoint = {"click",    "manual",      "shortcut",
                                                             "keypress", "right_click", "double_click"};

int32_t non_negative_offset(int32_t value, int32_t origin) {
  int64_t offset = int64_t{value} - origin;
  return static_cast<int32_t>(std::clamp<int64_t>(offset, 0, std::numeric_limits<int32_t>::max()));
}

CapturedStep base_row(const CapturedAction& action) {
  CapturedStep step;
  step.id = new_uuid_v4();
  step.project_id = action.target.project_id;
  step.order_index = action.order;
  step.action_type = action.kind;
  step.instruction_raw = action.instruction;
  step.window_title = "System";
  step.process_name = "System";
  step.image_path = "NONE";
  return step;
}

// Writes the PNG; answers the file written.
Result<fs::path> write_screenshot(const RecorderApp& app, RecorderState& state, const CapturedAction& action,
                                  CapturedStep& step) {
  const Capture& capture = *action.capture;
  fs::path root = TRY(state.store->storage_root(action.target.library_id));
  std::string relative = step_image_path(action.target.project_id, new_uuid_v4() + ".png");
  fs::path file = root / fs::path(relative);
  TRY(db::ensure_project_images_dir(root, action.target.project_id));
  if (auto written = write_png_file(file, capture.image); !written) {
    app.env->lines.err(fmt::format("Failed to save image to {}: {}", file.string(), written.error()));
    return err(fmt::format("Failed to save image: {}", written.error()));
  }
  app.env->lines.out(fmt::format("Successfully saved image to {}", file.string()));
  step.image_path = relative;
  step.window_title = capture.window_title;
  step.process_name = capture.process_name;
  if (auto rel = relative_click_point(action.kind, action.point, capture.monitor_x, capture.monitor_y)) {
    step.click_x = rel->x;
    step.click_y = rel->y;
  }
  return file;
}

}  // namespace

std::string step_image_path(std::string_view project_id, std::string_view file_name) {
  return fmt::format("projects/{}/images/{}", project_id, file_name);
}

std::optional<Point> relative_click_point(std::string_view kind, Point point, int32_t monitor_x, int32_t monitor_y) {
  if (std::find(kKindsWithPoint.begin(), kKindsWithPoint.end(), kind) == kKindsWithPoint.end()) return std::nullopt;
  return Point{non_negative_offset(point.x, monitor_x), non_negative_offset(point.y, monitor_y)};
}

Status save_captured_step(const RecorderApp& app, RecorderState& state, CapturedAction action) {
  TRY(state.store->check_guide_database(action.target.library_id, action.target.project_id));
  CapturedStep step = base_row(action);
  std::optional<fs::path> written;
  if (action.capture) written = TRY(write_screenshot(app, state, action, step));
  if (auto inserted = state.store->insert_step(step, action.target.library_id); !inserted) {
    // A screenshot no step refers to would only be left behind.
    if (written) {
      std::error_code ignored;
      fs::remove(*written, ignored);
    }
    return inserted;
  }
  TRY(app.env->shell->emit("step_captured", nullptr));
  return {};
}

}  // namespace tesmora::recorder

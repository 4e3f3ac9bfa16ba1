/*
 * Stores one captured action as a step row, with its screenshot as a PNG under the library's
 * storage root. save_captured_step finds the database, checks the edit lock where a team folder
 * applies, and builds a row of defaults; write_screenshot then saves the image and fills in the
 * capture columns before the row is inserted. Because the file comes before the row, a failed
 * insert has to remove it again. Listeners are told last.
 */
#include "recorder/step_persistence.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "collaboration/edit_guard.h"
#include "core/editing_identity.h"
#include "core/identity.h"
#include "core/library_roots.h"
#include "core/state.h"
#include "db/models/step.h"
#include "db/models/text_check.h"
#include "db/models/text_limits.h"
#include "db/queries/project_lock.h"
#include "db/queries/step_queries.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "images/decode.h"
#include "images/png_encode.h"
#include "util/id.h"

namespace tesmora::recorder {
namespace {

namespace fs = std::filesystem;

// An action of a kind not listed here is stored without coordinates, even though it carries a
// point.
constexpr std::array<std::string_view, 6> kKindsWithPoint = {"click",    "manual",      "shortcut",
                                                             "keypress", "right_click", "double_click"};

// Subtracts in 64 bits, since two int32 values can lie further apart than an int32 can hold. On a
// monitor that starts at -1920, x = -1500 gives 420, and a point left of that edge gives 0.
int32_t non_negative_offset(int32_t value, int32_t origin) {
  int64_t offset = int64_t{value} - origin;
  return static_cast<int32_t>(std::clamp<int64_t>(offset, 0, std::numeric_limits<int32_t>::max()));
}

db::Step base_row(const CapturedAction& action) {
  db::Step step;
  step.id = new_uuid_v4();
  step.project_id = action.target.project_id;
  step.order_index = action.order;
  step.action_type = action.kind;
  // A run of typing can be longer than a step keeps: cut, never refused.
  step.instruction_raw = db::models::cut_to_limit(action.instruction, db::models::kMaxInstructionChars);
  // Defaults for an action without a capture; write_screenshot replaces these three when there is
  // one.
  step.window_title = "System";
  step.process_name = "System";
  step.image_path = std::string(db::models::kNoImage);
  return step;
}

// Writes the PNG and fills the step's capture columns; answers the file.
Result<fs::path> write_screenshot(core::App& app, core::AppState& state, const RecorderShared& shared,
                                  const CapturedAction& action, db::Step& step) {
  // Relies on the caller having checked that a capture is present.
  const Capture& capture = *action.capture;
  fs::path root = TRY(core::storage_root_for_library(app, action.target.library_id, state));
  // The row keeps this path relative to the root, while the file is written below the root itself.
  // The image gets a UUID of its own, separate from the step's id.
  std::string relative = step_image_path(action.target.project_id, new_uuid_v4() + ".png");
  fs::path file = root / fs::path(relative);
  TRY(db::ensure_project_images_dir(root, action.target.project_id));
  if (auto rel = relative_click_point(action.kind, action.point, capture.monitor_x, capture.monitor_y)) {
    step.click_x = rel->x;
    step.click_y = rel->y;
  }
  // A failed write ends the whole save, so an action that had a capture is not stored as a step
  // without its image.
  if (auto written = images::write_png_file(file, capture.image); !written) {
    shared.tuning.lines.err(fmt::format("Failed to save image to {}: {}", file.string(), written.error()));
    return err(fmt::format("Failed to save image: {}", written.error()));
  }
  shared.tuning.lines.out(fmt::format("Successfully saved image to {}", file.string()));
  step.image_path = relative;
  step.window_title = db::models::cut_to_limit(capture.window_title, db::models::kMaxWindowTitleChars);
  step.process_name = db::models::cut_to_limit(capture.process_name, db::models::kMaxProcessNameChars);
  return file;
}

std::string author_of(core::App& app, core::AppState& state) {
  // A settings read that fails counts as no stored name.
  auto author = core::editing_author(app, state);
  return author.ok() ? std::move(author.value()) : core::get_host_name(*app.services().identity);
}

}  // namespace

std::string step_image_path(std::string_view project_id, std::string_view file_name) {
  return fmt::format("projects/{}/images/{}", project_id, file_name);
}

std::optional<Point> relative_click_point(std::string_view kind, Point point, int32_t monitor_x, int32_t monitor_y) {
  if (std::find(kKindsWithPoint.begin(), kKindsWithPoint.end(), kind) == kKindsWithPoint.end()) return std::nullopt;
  return Point{non_negative_offset(point.x, monitor_x), non_negative_offset(point.y, monitor_y)};
}

Status save_captured_step(core::App& app, core::AppState& state, const RecorderShared& shared, CapturedAction action) {
  db::Pool pool = TRY(state.pools.resolve_guide_pool(action.target.library_id, action.target.project_id));
  // Looked up before the screenshot is written: a refusal must leave no
  // file behind.
  const auto team_folder = TRY(collaboration::edit_guard_library(state.pools.local_pool(), action.target.library_id));
  const std::string machine_id = core::get_machine_id(*app.services().identity);
  // Without a team folder both calls are skipped. The second matters only for its refusal, as the
  // pool it answers is not used.
  if (team_folder) {
    TRY(db::check_project_lock(pool, team_folder, state.team_folder_services.check_lock_file, action.target.project_id,
                               machine_id, *app.services().clock));
    TRY(state.pools.resolve_edit_pool(action.target.library_id, action.target.project_id));
  }
  db::Step step = base_row(action);
  std::optional<fs::path> written;
  if (action.capture) written = TRY(write_screenshot(app, state, shared, action, step));
  const std::string author = author_of(app, state);
  auto inserted = db::insert_step(pool, step, author, machine_id, team_folder,
                                  state.team_folder_services.check_lock_file, *app.services().clock);
  if (!inserted.ok()) {
    // No step refers to the screenshot: it would only be left behind.
    if (written) {
      std::error_code ignored;
      // The error_code form does not throw when the file cannot be deleted, so the insert's own
      // error is what the caller gets.
      fs::remove(*written, ignored);
    }
    return inserted.release_error();
  }
  // Reached only once the row is stored. A failed emission is answered as an error, but the step
  // and its image stay.
  TRY(app.emit("step_captured", nullptr));
  return {};
}

}  // namespace tesmora::recorder

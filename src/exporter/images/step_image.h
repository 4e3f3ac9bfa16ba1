#pragma once

// One step's screenshot as every exporter shows it: re-rendered at export
// time into the fixed step frame with the zoom and framing saved in the guide
// editor and the click ring drawn on it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "util/rgba_image.h"

namespace tesmora::exporter {

// The size of the editor's screenshot viewer; exports render at this size.
inline constexpr uint32_t kStepFrameWidth = 1014;
inline constexpr uint32_t kStepFrameHeight = 562;

// The step fields that place a screenshot in the frame.
struct StepView {
  std::optional<int32_t> click_x, click_y;
  std::optional<double> viewport_zoom;
  std::optional<int32_t> viewport_x, viewport_y;
  std::optional<std::string_view> action_type;
};

// How a screenshot sits in the frame: zoom from screenshot to frame pixels
// and the frame position of the zoomed screenshot's top-left corner.
struct StepFraming {
  double zoom = 1.0;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
};

// The saved framing, else the default: zoom bringing the screenshot to 1080
// rows, centred on the click point as far as the edges allow, or on the
// screenshot's centre without one.
StepFraming frame_step(uint32_t width, uint32_t height, const StepView& view, uint32_t frame_w, uint32_t frame_h);

// Always a full frame_w x frame_h image; a screenshot that cannot be placed
// (any zoom, offsets or sizes) leaves the frame white.
RgbaImage render_step_image(const RgbaImage& screenshot, const StepView& view, uint32_t frame_w, uint32_t frame_h,
                            std::optional<Rgba> ring_color);
// The same into `frame`, whose buffer is kept where it is large enough, the
// resizer's rows in `*rows` when given.
void render_step_image_into(const RgbaImage& screenshot, const StepView& view, uint32_t frame_w, uint32_t frame_h,
                            std::optional<Rgba> ring_color, RgbaImage& frame, PixelBytes* rows);

// The screenshot of a step, or none: "NONE" has none; otherwise the path is
// joined to the library root and the file decoded by its extension. In every
// library an absolute or climbing path, and one that a link leads out of
// its plain place, counts as missing. (`confined` is no longer needed.)
std::optional<RgbaImage> load_step_screenshot(const std::filesystem::path& library_root, std::string_view image_path,
                                              bool confined);
// The file load_step_screenshot reads, or none where it finds none.
std::optional<std::filesystem::path> step_screenshot_path(const std::filesystem::path& library_root,
                                                          std::string_view image_path);

}  // namespace tesmora::exporter

#include "exporter/images/step_image.h"

#include <algorithm>
#include <cmath>

#include "exporter/confined_path.h"
#include "images/click_ring.h"
#include "images/decode.h"
#include "images/scale.h"
#include "util/picture_caps.h"
#include "util/saturate.h"

namespace tesmora::exporter {
namespace {

// One axis of the default framing: centre the click when the zoomed
// screenshot is larger than the frame, without showing an empty margin.
int32_t default_offset(int64_t frame, int32_t scaled, std::optional<int32_t> click, double zoom) {
  if (scaled < frame || !click) return clamp_i32((frame - scaled) / 2);
  int64_t centred = frame / 2 - sat_i32(*click * zoom);
  return clamp_i32(std::clamp<int64_t>(centred, frame - scaled, 0));
}

// The visible run of screenshot pixels on one axis: start and length.
struct Span {
  uint32_t start = 0, length = 0;
};
Span visible_span(int32_t offset, double zoom, uint32_t frame, uint32_t size) {
  Span s;
  s.start = sat_u32(std::fmax(-static_cast<double>(offset) / zoom, 0.0));
  // fmin and fmax skip a NaN operand, so a NaN frame / zoom counts as the rest.
  s.length = sat_u32(std::fmax(std::fmin(frame / zoom, static_cast<double>(size) - s.start), 0.0));
  return s;
}

// Source-over of the rectangle (sx, sy, w, h) of `src` onto an opaque canvas
// at (left, top), clipped at the canvas edges.
void composite_over(RgbaImage& canvas, const RgbaImage& src, uint32_t sx, uint32_t sy, uint32_t w, uint32_t h,
                    uint32_t left, uint32_t top) {
  if (left >= canvas.width || top >= canvas.height) return;
  w = std::min(w, canvas.width - left);
  h = std::min(h, canvas.height - top);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* s = src.pixels.data() + src.offset(sx, sy + y);
    uint8_t* d = canvas.pixels.data() + canvas.offset(left, top + y);
    for (uint32_t x = 0; x < w; ++x, s += 4, d += 4) {
      const unsigned a = s[3];
      if (a == 255) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
      } else if (a != 0) {
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
        d[3] = static_cast<uint8_t>(a + (d[3] * (255 - a) + 127) / 255);
      }
    }
  }
}

void fill_white(RgbaImage& canvas) { std::fill(canvas.pixels.begin(), canvas.pixels.end(), uint8_t{255}); }

// Sets every pixel outside the rectangle (left, top, w, h) to opaque white.
void fill_white_around(RgbaImage& canvas, uint32_t left, uint32_t top, uint32_t w, uint32_t h) {
  const uint32_t right = std::min(canvas.width, left + w), bottom = std::min(canvas.height, top + h);
  for (uint32_t y = 0; y < canvas.height; ++y) {
    uint8_t* row = canvas.pixel(0, y);
    if (y < top || y >= bottom || left >= right) {
      std::fill(row, row + static_cast<size_t>(canvas.width) * 4, uint8_t{255});
      continue;
    }
    std::fill(row, row + static_cast<size_t>(left) * 4, uint8_t{255});
    std::fill(row + static_cast<size_t>(right) * 4, row + static_cast<size_t>(canvas.width) * 4, uint8_t{255});
  }
}

bool is_click_action(std::optional<std::string_view> action) {
  return action && (*action == "click" || *action == "right_click" || *action == "double_click");
}

}  // namespace

StepFraming frame_step(uint32_t width, uint32_t height, const StepView& view, uint32_t frame_w, uint32_t frame_h) {
  StepFraming f;
  f.zoom = view.viewport_zoom ? *view.viewport_zoom : 1080.0 / height;
  if (view.viewport_x && view.viewport_y) {
    f.offset_x = *view.viewport_x;
    f.offset_y = *view.viewport_y;
    return f;
  }
  const int32_t sw = sat_i32(f.zoom * width), sh = sat_i32(f.zoom * height);
  const bool has_click = view.click_x && view.click_y;
  f.offset_x = default_offset(frame_w, sw, has_click ? view.click_x : std::nullopt, f.zoom);
  f.offset_y = default_offset(frame_h, sh, has_click ? view.click_y : std::nullopt, f.zoom);
  return f;
}

RgbaImage render_step_image(const RgbaImage& shot, const StepView& view, uint32_t frame_w, uint32_t frame_h,
                            std::optional<Rgba> ring_color) {
  RgbaImage canvas;
  render_step_image_into(shot, view, frame_w, frame_h, ring_color, canvas, nullptr);
  return canvas;
}

void render_step_image_into(const RgbaImage& shot, const StepView& view, uint32_t frame_w, uint32_t frame_h,
                            std::optional<Rgba> ring_color, RgbaImage& canvas, PixelBytes* rows) {
  canvas.reshape(frame_w, frame_h);
  if (shot.width == 0 || shot.height == 0 || frame_w == 0 || frame_h == 0) {
    fill_white(canvas);
    return;
  }
  const StepFraming f = frame_step(shot.width, shot.height, view, frame_w, frame_h);
  const double z = f.zoom;

  const Span xs = visible_span(f.offset_x, z, frame_w, shot.width);
  const Span ys = visible_span(f.offset_y, z, frame_h, shot.height);
  const uint32_t dw = sat_u32(xs.length * z), dh = sat_u32(ys.length * z);
  if (xs.length > 0 && ys.length > 0 && dw > 0 && dh > 0) {
    const uint32_t left = static_cast<uint32_t>(std::max(f.offset_x, 0));
    const uint32_t top = static_cast<uint32_t>(std::max(f.offset_y, 0));
    const double r = std::min(static_cast<double>(dw) / xs.length, static_cast<double>(dh) / ys.length);
    const uint32_t out_w = std::max<uint32_t>(sat_u32(std::round(xs.length * r)), 1);
    const uint32_t out_h = std::max<uint32_t>(sat_u32(std::round(ys.length * r)), 1);
    const bool same_size = out_w == xs.length && out_h == ys.length;
    if (!same_size && shot.opaque(xs.start, ys.start, xs.length, ys.length)) {
      // Opaque pixels cover what they are scaled onto: only the margins
      // around them need the white.
      fill_white_around(canvas, left, top, out_w, out_h);
      images::resize_opaque_crop_into(shot, xs.start, ys.start, xs.length, ys.length, out_w, out_h, canvas, left, top,
                                      rows);
    } else if (same_size) {
      // Same size: composite straight from the screenshot, no resampling.
      fill_white(canvas);
      composite_over(canvas, shot, xs.start, ys.start, xs.length, ys.length, left, top);
    } else {
      fill_white(canvas);
      RgbaImage scaled = images::resize_crop_catmull_rom(shot, xs.start, ys.start, xs.length, ys.length, out_w, out_h);
      composite_over(canvas, scaled, 0, 0, out_w, out_h, left, top);
    }
  } else {
    fill_white(canvas);
  }

  if (is_click_action(view.action_type) && view.click_x && view.click_y) {
    const int32_t rx = sat_i32(f.offset_x + *view.click_x * z);
    const int32_t ry = sat_i32(f.offset_y + *view.click_y * z);
    if (rx >= 0 && static_cast<uint32_t>(rx) < frame_w && ry >= 0 && static_cast<uint32_t>(ry) < frame_h) {
      images::draw_click_ring(canvas, static_cast<uint32_t>(rx), static_cast<uint32_t>(ry), ring_color);
    }
  }
}

std::optional<std::filesystem::path> step_screenshot_path(const std::filesystem::path& library_root,
                                                          std::string_view image_path) {
  if (image_path == "NONE") return std::nullopt;
  // Every library is confined, the local one too (its rows may come from a
  // restored archive): an absolute or climbing path counts as missing.
  auto inside = resolve_inside(library_root, image_path);
  if (!inside) return std::nullopt;
  if (!resolves_as_spelled(library_root, std::string(image_path))) return std::nullopt;
  // A file larger than any picture this program decodes is never read.
  if (!picture_file_within_caps(*inside)) return std::nullopt;
  return inside;
}

std::optional<RgbaImage> load_step_screenshot(const std::filesystem::path& library_root, std::string_view image_path,
                                              bool /*confined*/) {
  auto path = step_screenshot_path(library_root, image_path);
  if (!path) return std::nullopt;
  return images::decode_image_file(*path);
}

}  // namespace tesmora::exporter

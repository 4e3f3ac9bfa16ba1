/*
 * Checks how a screenshot is placed, scaled and marked in the fixed step frame, and which paths a
 * screenshot may be loaded from. Several tests first ask frame_step for zoom and offsets, then
 * render with render_step_image and compare the pixels against those same offsets, so a
 * disagreement between the two shows. At zoom 1, frame pixel (x, y) holds screenshot pixel (x -
 * offset_x, y - offset_y), or white where the screenshot does not reach. The loading test works on
 * its own temporary folders.
 */
#include "exporter/images/step_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "image_fixtures.h"
#include "images/click_ring.h"
#include "images/decode.h"
#include "support/temp_dir.h"

namespace tesmora::exporter {
namespace {

using test::coded_image;
using test::coded_pixel;

// An opaque colour of its own, passed in so that a drawn ring can be told from the default marker
// colour.
constexpr Rgba kRing{0x11, 0x22, 0x33, 255};
constexpr uint32_t FW = kStepFrameWidth, FH = kStepFrameHeight;

// Leaves the zoom and viewport fields as StepView sets them, so frame_step has to choose the
// placement unless the test fills them in.
StepView click_at(int32_t x, int32_t y, const char* action = "click") {
  StepView v;
  v.click_x = x;
  v.click_y = y;
  v.action_type = action;
  return v;
}

// Keeps distances from 20.5 to 23.5, so along an axis the pixels 21, 22 and 23 away from the
// centre belong to the ring, while 20 and 24 do not. It works the band out itself instead of
// asking the drawing code.
bool on_ring(int64_t x, int64_t y, int64_t cx, int64_t cy) {
  float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
  float d = std::sqrt(dx * dx + dy * dy);
  return d >= 20.5f && d <= 23.5f;
}

// Every frame pixel is either the screenshot pixel it shows or the ring.
void expect_frame_shows(const RgbaImage& frame, const RgbaImage& shot, int32_t off_x, int32_t off_y,
                        std::optional<std::pair<int, int>> ring) {
  // A failed ASSERT returns from this helper only, and the calling test goes on. Checking the size
  // first keeps the loops from reading pixels a smaller frame would not have.
  ASSERT_EQ(frame.width, FW);
  ASSERT_EQ(frame.height, FH);
  int ring_pixels = 0, mismatches = 0;
  for (uint32_t y = 0; y < FH; ++y) {
    for (uint32_t x = 0; x < FW; ++x) {
      // Pixels in the band are counted, not compared with the screenshot; the count at the end
      // judges them. Ring colour outside the band still fails, as only the screenshot or white is
      // accepted there.
      if (ring && on_ring(x, y, ring->first, ring->second)) {
        ring_pixels += frame.at(x, y) == kRing;
        continue;
      }
      // Widened to signed 64 bits before subtracting: with offset 307, column 0 gives -307 and
      // counts as margin, where unsigned arithmetic would wrap to a huge column.
      int64_t sx = int64_t{x} - off_x, sy = int64_t{y} - off_y;
      Rgba want = (sx >= 0 && sy >= 0 && sx < shot.width && sy < shot.height)
                      ? shot.at(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy))
                      : Rgba{255, 255, 255, 255};
      mismatches += !(frame.at(x, y) == want);
    }
  }
  EXPECT_EQ(mismatches, 0);
  if (ring) {
    EXPECT_GT(ring_pixels, 400);  // the full ring holds about 440 pixels
  }
}

// Centring the click would need an x offset of 507 - 1800 = -1293, which would bare the area right
// of the screenshot, so it stops at 1014 - 1920 = -906. Vertically 281 - 100 = 181 is cut to 0.
// The click then lies at (1800 - 906, 100) = (894, 100).
TEST(StepImage, ClickNearTheRightEdgeOfAFullHdScreenshot) {
  const RgbaImage shot = coded_image(1920, 1080);
  const StepView view = click_at(1800, 100);
  StepFraming f = frame_step(1920, 1080, view, FW, FH);
  EXPECT_EQ(f.zoom, 1.0);
  EXPECT_EQ(f.offset_x, -906);
  EXPECT_EQ(f.offset_y, 0);

  RgbaImage frame = render_step_image(shot, view, FW, FH, kRing);
  expect_frame_shows(frame, shot, -906, 0, std::pair{894, 100});
  EXPECT_EQ(frame.at(0, 0), coded_pixel(906, 0));
  EXPECT_EQ(frame.at(1013, 561), coded_pixel(1919, 561));
  // The ring's pixels on the axes through the centre (894, 100).
  for (auto [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{
           {894 + 21, 100}, {894 + 22, 100}, {894 + 23, 100}, {894 - 22, 100}, {894, 100 + 22}, {894, 100 - 22}}) {
    EXPECT_EQ(frame.at(x, y), kRing) << x << "," << y;
  }
  // The neighbours just inside and outside the band, and the centre itself, must still show the
  // screenshot: the ring is hollow.
  for (auto [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{894 + 20, 100}, {894 + 24, 100}, {894, 100}}) {
    EXPECT_EQ(frame.at(x, y), coded_pixel(x + 906, y)) << x << "," << y;
  }
}

// A click action without a position draws no ring. The offsets are half the size difference: (1014
// - 1920) / 2 = -453 and (562 - 1080) / 2 = -259.
TEST(StepImage, WithoutAClickTheScreenshotIsCentredAndUnmarked) {
  const RgbaImage shot = coded_image(1920, 1080);
  StepView view;
  view.action_type = "click";
  StepFraming f = frame_step(1920, 1080, view, FW, FH);
  EXPECT_EQ(f.offset_x, -453);
  EXPECT_EQ(f.offset_y, -259);
  expect_frame_shows(render_step_image(shot, view, FW, FH, kRing), shot, -453, -259, std::nullopt);
}

TEST(StepImage, SmallerScreenshotsAreBroughtTo1080Rows) {
  const RgbaImage shot = test::solid_image(1280, 720, {10, 200, 30, 255});
  // 1080 / 720 gives zoom 1.5, and the offsets count in scaled pixels, so the screenshot takes
  // part as 1920 x 1080.
  StepFraming f = frame_step(1280, 720, StepView{}, FW, FH);
  EXPECT_EQ(f.zoom, 1.5);
  EXPECT_EQ(f.offset_x, (1014 - 1920) / 2);
  EXPECT_EQ(f.offset_y, (562 - 1080) / 2);
  RgbaImage frame = render_step_image(shot, StepView{}, FW, FH, std::nullopt);
  // The visible 676 x 374 pixels scale by 1.5 to 1014 x 561; the last row stays white.
  EXPECT_EQ(frame.at(0, 0), (Rgba{10, 200, 30, 255}));
  EXPECT_EQ(frame.at(1013, 560), (Rgba{10, 200, 30, 255}));
  EXPECT_EQ(frame.at(500, 561), (Rgba{255, 255, 255, 255}));

  // A horizontal ramp stays a ramp: frame column x shows screenshot column 302 + x / 1.5.
  RgbaImage ramp(1280, 720);
  for (uint32_t y = 0; y < 720; ++y)
    for (uint32_t x = 0; x < 1280; ++x) ramp.set(x, y, {static_cast<uint8_t>(x / 5), 0, 0, 255});
  RgbaImage scaled = render_step_image(ramp, StepView{}, FW, FH, std::nullopt);
  for (uint32_t x : {100u, 507u, 900u}) {
    // Maps pixel centres, not corners, hence the two halves. Column 507 gives 302 + 507.5 / 1.5 -
    // 0.5 = 639.83, and a fifth of that is 127.97. The tolerance leaves room for the ramp's
    // whole-number steps, each five columns wide.
    double want = (302 + (x + 0.5) / 1.5 - 0.5) / 5;
    EXPECT_NEAR(scaled.at(x, 280).r, want, 1.5) << x;
  }
}

// A screenshot smaller than the frame is centred even when there is a click: (1014 - 400) / 2 =
// 307 and (562 - 200) / 2 = 181. No action type is set, so no ring is expected. Stored offsets are
// taken as they are: -50 cuts off the top 50 rows and 100 leaves a white strip on the left.
TEST(StepImage, SmallScreenshotsAndStoredOffsetsLeaveWhiteMargins) {
  const RgbaImage shot = coded_image(400, 200);
  StepView centred;
  centred.viewport_zoom = 1.0;
  centred.click_x = 10;
  centred.click_y = 10;
  StepFraming f = frame_step(400, 200, centred, FW, FH);
  EXPECT_EQ(f.offset_x, 307);
  EXPECT_EQ(f.offset_y, 181);
  expect_frame_shows(render_step_image(shot, centred, FW, FH, kRing), shot, 307, 181, std::nullopt);

  StepView stored;
  stored.viewport_zoom = 1.0;
  stored.viewport_x = 100;
  stored.viewport_y = -50;
  expect_frame_shows(render_step_image(shot, stored, FW, FH, kRing), shot, 100, -50, std::nullopt);
}

TEST(StepImage, RingOnlyForClickActionsInsideTheFrame) {
  const RgbaImage shot = coded_image(1014, 562);
  struct Row {
    const char* action;
    int32_t x, y;
    bool ring;
  };
  // Action names must match exactly, upper and lower case included: "Click" gets no ring.
  for (const Row& row : std::vector<Row>{{"click", 500, 300, true},
                                         {"right_click", 500, 300, true},
                                         {"double_click", 500, 300, true},
                                         {"Click", 500, 300, false},
                                         {"information", 500, 300, false},
                                         {"type", 500, 300, false},
                                         {"click", 2000, 300, false},
                                         {"click", -5, 300, false}}) {
    StepView view = click_at(row.x, row.y, row.action);
    view.viewport_zoom = 1.0;
    view.viewport_x = 0;
    view.viewport_y = 0;
    RgbaImage frame = render_step_image(shot, view, FW, FH, kRing);
    // Zoom 1 and zero offsets on a frame-sized screenshot keep click and frame coordinates equal,
    // so (522, 300) lies in the middle of the band around (500, 300).
    EXPECT_EQ(frame.at(500 + 22, 300) == kRing, row.ring) << row.action << " " << row.x;
  }
  // Near the corner the ring is clipped at the edges.
  StepView corner = click_at(2, 2);
  corner.viewport_zoom = 1.0;
  corner.viewport_x = 0;
  corner.viewport_y = 0;
  // Without a colour the default marker colour is used. The ring around (2, 2) reaches x = 24,
  // while its left part would fall at x = -20 and is dropped.
  RgbaImage frame = render_step_image(shot, corner, FW, FH, std::nullopt);
  EXPECT_EQ(frame.at(24, 2), images::kDefaultMarkerColor);
  EXPECT_EQ(frame.at(2, 24), images::kDefaultMarkerColor);
}

// Zoom and offsets may hold whatever number was stored, NaN, infinities and the int32 limits
// included. Converting a double that is NaN or out of range to an integer is undefined in C++, so
// such values have to be caught before they become pixel positions. Only the frame's size is
// checked, not what it shows.
TEST(StepImage, HostileFramingStillGivesAFullFrame) {
  const RgbaImage shot = coded_image(64, 32);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
  for (double zoom : {0.0, -1.0, 1e308, -1e308, nan, inf, -inf, 1e-300, 5e-324, 1e6}) {
    for (bool offsets : {false, true}) {
      for (int32_t click : {0, big, small}) {
        StepView view = click_at(click, click);
        view.viewport_zoom = zoom;
        if (offsets) {
          view.viewport_x = small;
          view.viewport_y = big;
        }
        RgbaImage frame = render_step_image(shot, view, FW, FH, kRing);
        EXPECT_EQ(frame.width, FW);
        EXPECT_EQ(frame.height, FH);
        EXPECT_EQ(frame.pixels.size(), size_t{FW} * FH * 4);
      }
    }
  }
}

TEST(StepImage, ScreenshotsLoadFromTheLibraryRoot) {
  tesmora::test::TempDir dir;
  const RgbaImage shot = coded_image(40, 30);
  test::write_png(dir / "projects/p/images/a.png", shot);
  test::write_bytes(dir / "projects/p/images/broken.png", "not a png");
  // Holds a valid PNG, so when a path leading here is refused, the path is the reason and not the
  // picture.
  tesmora::test::TempDir outside;
  test::write_png(outside / "x.png", shot);
  const std::string abs = (outside / "x.png").string();
  // Links inside the library that lead out of it: a file and a folder.
  std::filesystem::create_symlink(outside / "x.png", dir / "projects/p/images/linked.png");
  std::filesystem::create_directory_symlink(outside.path(), dir / "projects/q");

  struct Row {
    std::string path;
    bool confined;
    bool loads;
  };
  // The path with ".." would end at the existing a.png inside the library, yet it is refused when
  // confined. A missing file and one that does not decode both give an empty result.
  for (const Row& row : std::vector<Row>{{"projects/p/images/a.png", false, true},
                                         {"projects/p/images/a.png", true, true},
                                         // Absolute paths and links lead nowhere, in any library.
                                         {abs, false, false},
                                         {abs, true, false},
                                         {"projects/p/images/linked.png", false, false},
                                         {"projects/q/x.png", true, false},
                                         {"projects/p/../p/images/a.png", true, false},
                                         {"NONE", false, false},
                                         {"none", false, false},
                                         {"projects/p/images/missing.png", false, false},
                                         {"projects/p/images/broken.png", false, false}}) {
    auto loaded = load_step_screenshot(dir.path(), row.path, row.confined);
    EXPECT_EQ(loaded.has_value(), row.loads) << row.path << " confined=" << row.confined;
    if (loaded) {
      EXPECT_EQ(loaded->pixels, shot.pixels);
    }
  }
}

}  // namespace
}  // namespace tesmora::exporter

// A rendering worker's kept buffers: a picture made in buffers that held a
// larger, smaller or other kind of picture before is the picture made
// afresh; and the ordered render hands the results over in step order.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "exporter/image_fixtures.h"
#include "exporter/images/frame_cache.h"
#include "exporter/parallel_steps.h"
#include "images/jpeg_encode.h"
#include "support/temp_dir.h"

namespace tesmora::exporter {
namespace {

TEST(PictureBuffers, APictureMadeInKeptBuffersIsThePictureMadeAfresh) {
  tesmora::test::TempDir dir;
  test::write_png(dir / "big.png", test::coded_image(1600, 900));
  test::write_png(dir / "small.png", test::coded_image(320, 200));
  test::write_png(dir / "flat.png", test::solid_image(1014, 562, {20, 40, 60, 255}));
  RgbaImage translucent = test::coded_image(700, 400);
  for (uint32_t x = 0; x < 700; ++x) translucent.set(x, 5, {1, 2, 3, 100});
  test::write_png(dir / "translucent.png", translucent);
  test::write_bytes(dir / "photo.jpg", *images::encode_jpeg(test::coded_image(900, 500), 90));
  test::write_bytes(dir / "broken.png", "\x89PNG\r\n\x1a\n not a picture");

  struct Case {
    std::string file;
    std::optional<double> zoom;
    PictureFormat format = PictureFormat::Png;
  };
  // Larger before smaller and back, scaled and not, PNG and JPEG in and
  // out, and pictures that cannot be made in between.
  const std::vector<Case> cases = {
      {"big.png", std::nullopt},
      {"small.png", std::nullopt},
      {"big.png", 0.8},
      {"missing.png", std::nullopt},
      {"translucent.png", 1.7},
      {"broken.png", std::nullopt},
      {"flat.png", 1.0},
      {"photo.jpg", std::nullopt},
      {"big.png", 2.5, PictureFormat::PrintJpeg},
      {"small.png", 3.0},
      {"big.png", std::nullopt, PictureFormat::PrintJpeg},
      {"small.png", 0.5},
  };
  images::PictureBuffers kept;
  for (const Case& c : cases) {
    Step step;
    step.id = "s";
    step.action_type = "click";
    step.image_path = c.file;
    step.click_x = 150;
    step.click_y = 120;
    step.viewport_zoom = c.zoom;
    const auto fresh = step_picture(step, dir.path(), Rgba{255, 0, 0, 255}, c.format, nullptr);
    const auto reused = step_picture_into(step, dir.path(), Rgba{255, 0, 0, 255}, c.format, nullptr, kept);
    ASSERT_EQ(fresh.has_value(), reused.has_value()) << c.file;
    if (fresh) EXPECT_TRUE(*fresh == *reused) << c.file << " zoom " << c.zoom.value_or(0);
  }
}

TEST(PictureBuffers, TheOrderedRenderHandsOverEveryResultInStepOrder) {
  std::vector<int> items(300);
  for (int i = 0; i < 300; ++i) items[i] = i;
  std::vector<int> taken;
  std::atomic<int> taking{0};
  bool overlapped = false;
  render_in_order(
      items,
      [](const int& i, images::PictureBuffers& buffers) {
        // Uneven work, so later steps often finish first.
        buffers.encoded.assign(static_cast<size_t>((300 - i) * 97 % 5000), 'x');
        uint64_t h = 0;
        for (char c : buffers.encoded) h = h * 31 + static_cast<unsigned char>(c);
        return std::make_pair(i, h);
      },
      [&](std::pair<int, uint64_t> result) {
        if (taking.fetch_add(1) != 0) overlapped = true;
        taken.push_back(result.first);
        taking.fetch_sub(1);
      });
  ASSERT_EQ(taken.size(), items.size());
  for (int i = 0; i < 300; ++i) EXPECT_EQ(taken[i], i);
  EXPECT_FALSE(overlapped);

  int calls = 0;
  render_in_order(
      std::vector<int>{}, [](const int& i, images::PictureBuffers&) { return i; }, [&](int) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tesmora::exporter

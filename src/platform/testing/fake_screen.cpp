/*
 * Stands in for screen capture using a replaceable monitor list and generated images. Listing and
 * capturing count each attempt before checking for an injected failure, so failed attempts are
 * counted too. The monitor list, excluded titles and exclusion failure share one mutex, while the
 * counters and the other failure switches are atomics.
 */
#include "platform/testing/fake_screen.h"

namespace tesmora::platform::testing {

FakeScreen::FakeScreen(std::vector<MonitorInfo> monitors) : monitors_(std::move(monitors)) {}

Result<std::vector<MonitorInfo>> FakeScreen::list_monitors() {
  ++listings_;
  if (fail_listing_) return err("monitor listing failed");
  std::lock_guard lock(mutex_);
  return monitors_;
}

Result<RgbaImage> FakeScreen::capture_monitor(const MonitorInfo& monitor) {
  ++captures_;
  if (fail_capture_) return err("capture failed");
  std::size_t index = 0;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
      const auto& m = monitors_[i];
      // Matching uses position and size, not the name. If several entries match, the last wins; if
      // none does, index stays 0 and the image has the first monitor's colour.
      if (m.x == monitor.x && m.y == monitor.y && m.width == monitor.width && m.height == monitor.height) index = i;
    }
  }
  // Small images keep tests quick; the size only has to be consistent.
  RgbaImage image(static_cast<uint32_t>(monitor.width / 100 + 1), static_cast<uint32_t>(monitor.height / 100 + 1));
  // Each pixel takes four bytes. A 1920x1080 monitor gives 20x11 pixels, and the added 1 keeps a
  // side shorter than 100 from becoming zero.
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = red_of(index);
    image.pixels[i + 1] = 0x20;
    image.pixels[i + 2] = 0x40;
    image.pixels[i + 3] = 0xff;
  }
  return image;
}

Status FakeScreen::exclude_from_capture(std::string_view window_title) {
  std::lock_guard lock(mutex_);
  if (exclusion_failure_) return err(*exclusion_failure_);
  excluded_.emplace_back(window_title);
  return {};
}

void FakeScreen::set_monitors(std::vector<MonitorInfo> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void FakeScreen::fail_exclusion(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  exclusion_failure_ = std::move(message);
}

std::vector<std::string> FakeScreen::excluded_titles() const {
  std::lock_guard lock(mutex_);
  return excluded_;
}

}  // namespace tesmora::platform::testing

#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace tesmora::platform::testing {

// A fixed set of monitors. A capture is a synthetic image: every pixel of a
// monitor has the colour derived from its index, so tests can tell which
// monitor was captured.
class FakeScreen final : public Screen {
 public:
  explicit FakeScreen(std::vector<MonitorInfo> monitors = {{"fake-0", 0, 0, 1920, 1080, 1.0}});

  Result<std::vector<MonitorInfo>> list_monitors() override;
  Result<RgbaImage> capture_monitor(const MonitorInfo& monitor) override;
  Status exclude_from_capture(std::string_view window_title) override;

  void set_monitors(std::vector<MonitorInfo> monitors);
  void fail_listing(bool fail) { fail_listing_ = fail; }
  void fail_capture(bool fail) { fail_capture_ = fail; }
  void fail_exclusion(std::optional<std::string> message);

  // The fill colour of the monitor at `index` (red channel = index + 1).
  static uint8_t red_of(std::size_t index) { return static_cast<uint8_t>(index + 1); }

  int listings() const { return listings_; }
  int captures() const { return captures_; }
  std::vector<std::string> excluded_titles() const;

 private:
  mutable std::mutex mutex_;
  std::vector<MonitorInfo> monitors_;
  std::vector<std::string> excluded_;
  std::optional<std::string> exclusion_failure_;
  std::atomic<bool> fail_listing_{false};
  std::atomic<bool> fail_capture_{false};
  std::atomic<int> listings_{0};
  std::atomic<int> captures_{0};
};

}  // namespace tesmora::platform::testing

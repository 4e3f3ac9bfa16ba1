/*
 * Answers window queries from three optional values that a test can replace at any time under one
 * mutex.
 */
#include "platform/testing/fake_window_info.h"

namespace tesmora::platform::testing {

Result<ForegroundWindow> FakeWindowInfo::foreground_window() {
  std::lock_guard lock(mutex_);
  if (!foreground_) return err("no foreground window");
  return *foreground_;
}

Result<ForegroundWindow> FakeWindowInfo::user_window() {
  {
    std::lock_guard lock(mutex_);
    // The lock must end with this block, because foreground_window() locks the same non-recursive
    // mutex and would deadlock.
    if (user_) return *user_;
  }
  return foreground_window();
}

void FakeWindowInfo::set_user_window(std::optional<ForegroundWindow> window) {
  std::lock_guard lock(mutex_);
  user_ = std::move(window);
}

Result<std::vector<OwnWindow>> FakeWindowInfo::own_windows() {
  std::lock_guard lock(mutex_);
  // An empty list is a successful answer; just the missing list counts as a failure.
  if (!own_) return err("window list unavailable");
  return *own_;
}

void FakeWindowInfo::set_foreground(std::optional<ForegroundWindow> window) {
  std::lock_guard lock(mutex_);
  foreground_ = std::move(window);
}

void FakeWindowInfo::set_own_windows(std::optional<std::vector<OwnWindow>> windows) {
  std::lock_guard lock(mutex_);
  own_ = std::move(windows);
}

}  // namespace tesmora::platform::testing

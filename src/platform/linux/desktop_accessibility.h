#pragma once

// The desktop's accessibility switch: the property IsEnabled of
// org.a11y.Status on the session bus (the accessibility bus launcher keeps it
// in the user's settings, so it outlives this process). Assistive
// technologies set it while they run; some toolkits expose their elements
// only while it is on (Qt, and Chromium starts its bridge by it). The
// recorder switches it on while a recording runs and puts back what it
// found. What it found is written down before anything is changed, so that
// a run that ended without putting it back (killed, crashed) is mended by
// the next start.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "util/exit_cleanup.h"

namespace tesmora::platform::linux_backend {

class DesktopAccessibility {
 public:
  // `record`: the file that holds what was found while the switch is on.
  explicit DesktopAccessibility(std::filesystem::path record);
  // Puts back what is still switched on.
  ~DesktopAccessibility();
  DesktopAccessibility(const DesktopAccessibility&) = delete;
  DesktopAccessibility& operator=(const DesktopAccessibility&) = delete;

  // At start: what an earlier run switched on and did not put back is put
  // back now. Nothing happens when there is no record.
  void restore_left_over();
  // While on, the desktop's accessibility is on; off puts back what was
  // found when it was switched on.
  void keep_on(bool on);

 private:
  bool switch_on_locked();
  void restore_locked();

  const std::filesystem::path record_;
  std::mutex mutex_;
  // What IsEnabled was when this process switched it on.
  std::optional<bool> found_;
  std::unique_ptr<exit_cleanup::Guard> at_exit_;
};

// The property as the session bus tells it now; nullopt when it cannot be
// read (no session bus, no accessibility bus launcher).
std::optional<bool> desktop_accessibility_enabled();
// Sets it; false when it cannot be set.
bool set_desktop_accessibility_enabled(bool on);

}  // namespace tesmora::platform::linux_backend

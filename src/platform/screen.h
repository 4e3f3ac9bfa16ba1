#pragma once

// Monitors and their capture. Linux backend: XRandR monitors, XShm (else
// XGetImage) capture of the root window's rectangle of one monitor; double:
// a fixed list with synthetic images.

#include <string_view>
#include <vector>

#include "platform/shell.h"
#include "util/result.h"
#include "util/rgba_image.h"

namespace tesmora::platform {

class Screen {
 public:
  virtual ~Screen() = default;
  // All monitors with their geometry in root (virtual screen) pixels.
  virtual Result<std::vector<MonitorInfo>> list_monitors() = 0;
  // The whole monitor as an RGBA image of its size (alpha 255).
  virtual Result<RgbaImage> capture_monitor(const MonitorInfo& monitor) = 0;
  // The monitor as it was when a button went down at (x, y), as far as the
  // system can tell: the program under the pointer may have closed what was
  // clicked (a menu, a dialog) before any capture after the press.
  virtual Result<RgbaImage> capture_monitor_at_press(const MonitorInfo& monitor, int32_t /*x*/, int32_t /*y*/) {
    return capture_monitor(monitor);
  }
  // While on (a recording runs), the service may keep a frame of the screen
  // under a resting pointer for capture_monitor_at_press.
  virtual void follow_pointer(bool /*on*/) {}
  // Keeps this process's top-level windows of that title out of every later
  // capture while they are on the screen, as far as the system allows;
  // fails with the reason when it cannot.
  virtual Status exclude_from_capture(std::string_view window_title) = 0;
};

}  // namespace tesmora::platform

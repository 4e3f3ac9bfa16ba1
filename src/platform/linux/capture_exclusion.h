#pragma once

#include "platform/linux/x11_headers.h"

// Keeping this process's own windows (the recorder widget) out of
// screenshots. X11 has no per-window capture exclusion, so the screen's
// top-level windows are redirected to off-screen pixmaps (the server still
// shows them as before), and after a capture the area of an excluded window
// is painted again from the pixmaps of the windows below it.

#include <string>

#include "util/result.h"
#include "util/rgba_image.h"

namespace tesmora::platform::linux_backend {

class CaptureExclusion {
 public:
  // From now on the process's mapped windows with this title are left out.
  // Fails when the server has no Composite extension.
  Status exclude(Display* display, std::string title);
  // Repaints the excluded windows' areas in `image`, a capture of the root
  // rectangle at (x, y).
  void repaint(Display* display, int x, int y, RgbaImage& image);

 private:
  std::string title_;
  bool redirected_ = false;
};

}  // namespace tesmora::platform::linux_backend

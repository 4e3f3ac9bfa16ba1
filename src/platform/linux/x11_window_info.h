#pragma once

#include <memory>

#include "platform/window_info.h"

namespace tesmora::platform::linux_backend {

// Window titles and processes from X11 properties and /proc, on a connection
// of its own (shared by the callers under a lock).
std::shared_ptr<WindowInfo> make_x11_window_info();

}  // namespace tesmora::platform::linux_backend

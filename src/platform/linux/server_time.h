#pragma once

#include <gtk/gtk.h>

namespace tesmora::platform::linux_backend {

// A timestamp the window manager accepts for raising and focusing a window:
// the X server's current time on X11 (kept apart because Xlib's headers
// define names such as Status), else GDK_CURRENT_TIME.
guint32 server_time(GtkWindow* window);

}  // namespace tesmora::platform::linux_backend

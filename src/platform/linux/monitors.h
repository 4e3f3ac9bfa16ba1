#pragma once

// Monitors as GDK sees them, in physical pixels with their scale factor.

#include <gtk/gtk.h>

#include <optional>

#include "platform/shell.h"

namespace tesmora::platform::linux_backend {

// Main thread. The system's primary monitor, or nullopt when it names none.
std::optional<MonitorInfo> primary_monitor_info();
// Main thread. The monitor that holds most of the window.
std::optional<MonitorInfo> window_monitor_info(GtkWindow* window);

}  // namespace tesmora::platform::linux_backend

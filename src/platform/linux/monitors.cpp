#include "platform/linux/monitors.h"

namespace tesmora::platform::linux_backend {
namespace {

MonitorInfo describe(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  MonitorInfo info;
  const char* model = gdk_monitor_get_model(monitor);
  info.name = model ? model : "";
  info.x = area.x * scale;
  info.y = area.y * scale;
  info.width = area.width * scale;
  info.height = area.height * scale;
  info.scale_factor = scale;
  return info;
}

}  // namespace

std::optional<MonitorInfo> primary_monitor_info() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return std::nullopt;
  return describe(monitor);
}

std::optional<MonitorInfo> window_monitor_info(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk_window) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
  if (!monitor) return std::nullopt;
  return describe(monitor);
}

}  // namespace tesmora::platform::linux_backend

/*
 * Asks the X server for its time if the window has a realized X11 GDK window, and otherwise gives
 * GDK_CURRENT_TIME.
 */
#include "platform/linux/server_time.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace tesmora::platform::linux_backend {

guint32 server_time(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) return gdk_x11_get_server_time(gdk_window);
#endif
  (void)window;
  return GDK_CURRENT_TIME;
}

}  // namespace tesmora::platform::linux_backend

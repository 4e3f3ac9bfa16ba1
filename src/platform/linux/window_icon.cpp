#include "platform/linux/window_icon.h"

#include "platform/page_scheme.h"

namespace tesmora::platform::linux_backend {

GdkPixbuf* load_window_icon(std::span<const EmbeddedFile> page_files) {
  auto png = platform::find_page_file(page_files, "/favicon.png");
  if (!png) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* icon = nullptr;
  bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr);
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  if (written && closed) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon) g_object_ref(icon);
  }
  g_object_unref(loader);
  return icon;
}

}  // namespace tesmora::platform::linux_backend

#pragma once

#include <gtk/gtk.h>

#include <span>

#include "util/embedded.h"

namespace tesmora::platform::linux_backend {

// The window icon: the page's own "/favicon.png"; null when there is none.
GdkPixbuf* load_window_icon(std::span<const EmbeddedFile> page_files);

}  // namespace tesmora::platform::linux_backend

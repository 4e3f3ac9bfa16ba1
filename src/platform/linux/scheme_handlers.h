#pragma once

// Serves the page scheme (the embedded page files) and the asset scheme
// (allowed local files) to the web views.

#include <webkit2/webkit2.h>

namespace tesmora::platform::linux_backend {

class GtkShell;

void register_schemes(WebKitWebContext* context, GtkShell& shell);

}  // namespace tesmora::platform::linux_backend

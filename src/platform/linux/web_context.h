#pragma once

// The web context every window's web view shares: its storage folders, the
// page and asset schemes, and WebDriver automation when asked for.

#include <webkit2/webkit2.h>

#include <string>

namespace tesmora::platform::linux_backend {

class GtkShell;

WebKitWebContext* create_web_context(GtkShell& shell, const std::string& identifier, bool automation);

}  // namespace tesmora::platform::linux_backend

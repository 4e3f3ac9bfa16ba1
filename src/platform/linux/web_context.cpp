#include "platform/linux/web_context.h"

#include <glib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/asset_scheme.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/scheme_handlers.h"
#include "platform/linux/xdg_folders.h"
#include "platform/page_scheme.h"

namespace tesmora::platform::linux_backend {
namespace {

WebKitWebView* automation_view_cb(WebKitAutomationSession*, gpointer shell) {
  return static_cast<GtkShell*>(shell)->automation_view();
}

void automation_started_cb(WebKitWebContext*, WebKitAutomationSession* session, gpointer shell) {
  const auto& config = static_cast<GtkShell*>(shell)->config();
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, config.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view_cb), shell);
}

// The page's local storage lives beside the application's data (its place
// since the first release); WebKit's caches in the program's own private
// cache folder.
std::pair<std::string, std::string> webview_folders(const std::string& identifier) {
  auto folders = make_xdg_folders();
  std::filesystem::path data = folders->base_dir("XDG_DATA_HOME", ".local/share").value_or("") / identifier / "webview";
  std::filesystem::path cache;
  if (auto own = folders->cache_dir(); own.ok()) {
    cache = own.value() / "webview";
  } else {
    cache = folders->base_dir("XDG_CACHE_HOME", ".cache").value_or("") / identifier / "webview";
  }
  return {data.string(), cache.string()};
}

}  // namespace

WebKitWebContext* create_web_context(GtkShell& shell, const std::string& identifier, bool automation) {
  const auto [data, cache] = webview_folders(identifier);
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);

  register_schemes(context, shell);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure, so the page gets a secure context (random UUIDs); CORS-enabled,
  // so the page may fetch and draw local images served by the asset scheme.
  for (std::string_view scheme : {platform::kPageScheme, platform::kAssetScheme}) {
    std::string name(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }

  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started_cb), &shell);
  }
  return context;
}

}  // namespace tesmora::platform::linux_backend

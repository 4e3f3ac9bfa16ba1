/*
 * Launches a URL through GIO and turns a GError into an error status.
 */
#include "platform/linux/gio_link_opener.h"

#include <gio/gio.h>

#include <fmt/format.h>

#include <string>

namespace tesmora::platform::linux_backend {

Status GioLinkOpener::open_url(std::string_view url) {
  // A string_view need not end in a NUL, which the C call needs.
  std::string address(url);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) return {};
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return err(fmt::format("Failed to open url {}: {}", address, message));
}

}  // namespace tesmora::platform::linux_backend

#include "platform/linux/desktop_accessibility.h"

#include <gio/gio.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "util/atomic_file.h"
#include "util/exit_cleanup.h"
#include "util/read_file.h"

namespace tesmora::platform::linux_backend {
namespace {

constexpr const char* kLauncher = "org.a11y.Bus";
constexpr const char* kLauncherPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";
constexpr const char* kEnabled = "IsEnabled";
// A launcher that does not answer within this is taken as absent.
constexpr gint kCallTimeoutMs = 3000;

GDBusConnection* session_bus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  return bus;
}

}  // namespace

std::optional<bool> desktop_accessibility_enabled() {
  GDBusConnection* bus = session_bus();
  if (!bus) return std::nullopt;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kLauncher, kLauncherPath, "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", kStatus, kEnabled), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  std::optional<bool> out;
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) out = g_variant_get_boolean(value) != FALSE;
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
  return out;
}

bool set_desktop_accessibility_enabled(bool on) {
  GDBusConnection* bus = session_bus();
  if (!bus) return false;
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kLauncher, kLauncherPath, "org.freedesktop.DBus.Properties", "Set",
                                  g_variant_new("(ssv)", kStatus, kEnabled, g_variant_new_boolean(on ? TRUE : FALSE)),
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    if (error) g_error_free(error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

DesktopAccessibility::DesktopAccessibility(std::filesystem::path record) : record_(std::move(record)) {}

DesktopAccessibility::~DesktopAccessibility() { keep_on(false); }

void DesktopAccessibility::restore_left_over() {
  std::lock_guard lock(mutex_);
  if (found_) return;
  auto text = read_whole_file(record_);
  if (!text) return;
  const auto record = nlohmann::json::parse(*text, nullptr, false);
  // A record that does not read (cut off, changed by hand) says nothing of
  // what was there before; it is dropped and the switch left as it is.
  if (record.is_object() && record.contains(kEnabled) && record[kEnabled].is_boolean()) {
    const bool before = record[kEnabled].get<bool>();
    // The bus cannot be reached now: the record stays for the next start.
    if (desktop_accessibility_enabled() != before && !set_desktop_accessibility_enabled(before)) return;
  }
  std::error_code ec;
  std::filesystem::remove(record_, ec);
}

void DesktopAccessibility::keep_on(bool on) {
  // The exit registration is made and withdrawn outside the lock: a run of
  // the exit cleanups holds their registry while it takes this lock.
  std::unique_ptr<exit_cleanup::Guard> registered;
  if (on) {
    // A quit that does not wait for the program's objects to go still puts
    // the switch back.
    registered = std::make_unique<exit_cleanup::Guard>([this] {
      std::lock_guard lock(mutex_);
      restore_locked();
    });
  }
  std::lock_guard lock(mutex_);
  if (!on) {
    restore_locked();
    if (!found_) registered = std::move(at_exit_);
    return;
  }
  if (found_ || !switch_on_locked()) return;
  at_exit_ = std::move(registered);
}

bool DesktopAccessibility::switch_on_locked() {
  const std::optional<bool> now = desktop_accessibility_enabled();
  // On already (a screen reader runs, or the user keeps it on): nothing to
  // change, nothing to put back. Unknown: there is no launcher to ask.
  if (!now || *now) return false;
  // Written down first: a run that ends before it puts the switch back
  // leaves the record for the next start.
  if (!write_file_atomically(record_, nlohmann::json{{kEnabled, *now}}.dump())) {
    std::fprintf(stderr, "desktop accessibility: cannot write %s; left switched off\n", record_.c_str());
    return false;
  }
  if (!set_desktop_accessibility_enabled(true)) {
    std::error_code ec;
    std::filesystem::remove(record_, ec);
    return false;
  }
  found_ = *now;
  return true;
}

void DesktopAccessibility::restore_locked() {
  if (!found_) return;
  if (desktop_accessibility_enabled() != *found_ && !set_desktop_accessibility_enabled(*found_)) return;
  found_.reset();
  std::error_code ec;
  std::filesystem::remove(record_, ec);
}

}  // namespace tesmora::platform::linux_backend

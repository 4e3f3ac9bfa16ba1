#include "platform/linux/file_manager_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gio/gio.h>

extern char** environ;

namespace tesmora::platform::linux_backend {
namespace fs = std::filesystem;
namespace {

constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";

fs::path absolute_path(const fs::path& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  return ec ? path : abs;
}

}  // namespace

std::string file_uri(const fs::path& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(absolute_path(path).c_str(), nullptr, &error);
  if (!uri) {
    g_clear_error(&error);
    return {};
  }
  std::string out(uri);
  g_free(uri);
  return out;
}

FileManagerOpener::FileManagerOpener(Options options) : options_(std::move(options)) {}

namespace {

GVariant* ask_bus(GDBusConnection* bus, const char* method, GVariant* args, const GVariantType* type, int timeout_ms) {
  return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     method, args, type, G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, nullptr);
}

// True when a program holds the name on the bus, or the bus can start one
// for it. The bus itself answers this at once, whatever the file manager does.
bool has_provider(GDBusConnection* bus, const std::string& name, int timeout_ms) {
  if (GVariant* owned =
          ask_bus(bus, "NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), timeout_ms)) {
    gboolean has = FALSE;
    g_variant_get(owned, "(b)", &has);
    g_variant_unref(owned);
    if (has) return true;
  }
  GVariant* names = ask_bus(bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), timeout_ms);
  if (!names) return false;
  bool found = false;
  GVariantIter* iter = nullptr;
  const gchar* each = nullptr;
  g_variant_get(names, "(as)", &iter);
  while (g_variant_iter_loop(iter, "&s", &each)) found = found || name == each;
  g_variant_iter_free(iter);
  g_variant_unref(names);
  return found;
}

}  // namespace

// The request is sent without waiting for the file manager's reply: a slow
// file manager (or one the bus is still starting) never holds the caller,
// which is the window's main thread.
Status FileManagerOpener::ask_file_manager(const char* method, const fs::path& path) {
  const std::string uri = file_uri(path);
  if (uri.empty()) return err("the path cannot be written as a file URI");
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::string text = error ? error->message : "no session bus";
    g_clear_error(&error);
    return err(text);
  }
  if (!has_provider(bus, options_.service, options_.dbus_timeout_ms)) {
    g_object_unref(bus);
    return err("no file manager on the session bus");
  }
  const gchar* uris[] = {uri.c_str(), nullptr};
  GDBusMessage* message = g_dbus_message_new_method_call(options_.service.c_str(), kObjectPath, kInterface, method);
  g_dbus_message_set_body(message, g_variant_new("(^ass)", uris, ""));
  g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
  const gboolean sent = g_dbus_connection_send_message(bus, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, &error);
  g_object_unref(message);
  // Only until the request is written to the bus, not for the file manager.
  if (sent) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  if (!sent) {
    std::string text = error ? error->message : "not sent";
    g_clear_error(&error);
    return err(text);
  }
  return {};
}

Status FileManagerOpener::start_xdg_open(const fs::path& folder) {
  std::string program = options_.xdg_open;
  // Absolute, so the argument can never be taken for an option.
  std::string argument = absolute_path(folder).native();
  std::vector<char*> argv = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return err(fmt::format("Could not start {}: {}", program, std::strerror(rc)));
  // Not waited for by the caller; reaped in the background so no zombie stays.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

Status FileManagerOpener::open_folder(const fs::path& folder) {
  if (ask_file_manager("ShowFolders", folder).ok()) return {};
  return start_xdg_open(folder);
}

Status FileManagerOpener::reveal_file(const fs::path& file) {
  if (ask_file_manager("ShowItems", file).ok()) return {};
  // Without a file manager that can select it, open the file's folder.
  fs::path folder = absolute_path(file).parent_path();
  return start_xdg_open(folder);
}

// xdg-open with the image as its one argument (the caller checked that it
// is an image, so the associated program is an image viewer).
Status FileManagerOpener::open_image(const fs::path& file) { return start_xdg_open(file); }

std::shared_ptr<Opener> make_file_manager_opener() {
  return std::make_shared<FileManagerOpener>(FileManagerOpener::Options{});
}

}  // namespace tesmora::platform::linux_backend

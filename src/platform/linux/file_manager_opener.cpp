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
  const gchar* uris[] = {uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(bus, options_.service.c_str(), kObjectPath, kInterface, method,
                                                g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                options_.dbus_timeout_ms, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    std::string text = error ? error->message : "no reply";
    g_clear_error(&error);
    return err(text);
  }
  g_variant_unref(reply);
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

std::shared_ptr<Opener> make_file_manager_opener() { return std::make_shared<FileManagerOpener>(FileManagerOpener::Options{}); }

}  // namespace tesmora::platform::linux_backend

#include "platform/linux/xdg_autostart.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "platform/linux/proc_program_location.h"
#include "platform/linux/xdg_folders.h"
#include "util/atomic_file.h"
#include "util/read_file.h"

namespace tesmora::platform::linux_backend {
namespace fs = std::filesystem;
namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

std::string escape_string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

Result<std::string> read_file(const fs::path& file) {
  errno = 0;
  auto text = read_whole_file(file);
  if (!text) return err(fmt::format("Could not read {}: {}", file.string(), std::strerror(errno ? errno : EIO)));
  return std::move(*text);
}

// Written beside the entry and renamed over it, so a reader never sees half
// an entry.
Status write_entry(const fs::path& file, const std::string& text) {
  Status written = write_file_atomically(file, text);
  if (!written) return err(fmt::format("Could not write {}: {}", file.string(), written.error()));
  return {};
}

std::optional<fs::path> config_home(std::string& reason) {
  auto config = make_xdg_folders()->base_dir("XDG_CONFIG_HOME", ".config");
  if (config.ok() && config.value().is_absolute()) return config.value();
  reason = "Could not find the configuration folder: neither XDG_CONFIG_HOME nor HOME is set";
  return std::nullopt;
}

}  // namespace

std::string desktop_exec_argument(std::string_view argument) {
  std::string quoted;
  const bool needs_quotes = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (needs_quotes) quoted += '"';
  for (char c : argument) {
    if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  if (needs_quotes) quoted += '"';
  return escape_string_value(quoted);
}

std::string autostart_entry_text(std::string_view app_name, const fs::path& executable) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name={}\n"
      "Exec={}\n"
      "Terminal=false\n",
      escape_string_value(app_name), desktop_exec_argument(executable.native()));
}

bool autostart_entry_switched_on(std::string_view text) {
  bool in_main_group = false;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    if (t[0] == '[') {
      in_main_group = t == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trim(t.substr(0, eq));
    const std::string value = trim(t.substr(eq + 1));
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  return true;
}

XdgAutostart::XdgAutostart(Options options) : options_(std::move(options)) {}

Result<fs::path> XdgAutostart::entry_file() const {
  if (!options_.entry_file) return err(options_.unknown_reason);
  return *options_.entry_file;
}

Result<bool> XdgAutostart::is_enabled() {
  const fs::path file = TRY(entry_file());
  std::error_code ec;
  const auto st = fs::symlink_status(file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return err(fmt::format("Could not read {}: {}", file.string(), ec.message()));
  }
  if (!fs::exists(st)) return false;
  if (!fs::is_regular_file(fs::status(file, ec)))
    return err(fmt::format("Could not read {}: not a file", file.string()));
  const std::string text = TRY(read_file(file));
  return autostart_entry_switched_on(text);
}

Status XdgAutostart::enable() {
  const fs::path file = TRY(entry_file());
  if (options_.executable.empty()) return err("Could not find the running executable");
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return err(fmt::format("Could not create {}: {}", file.parent_path().string(), ec.message()));
  return write_entry(file, autostart_entry_text(options_.app_name, options_.executable));
}

Status XdgAutostart::disable() {
  const fs::path file = TRY(entry_file());
  // An entry that is already gone is the state wanted.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    return err(fmt::format("Could not remove {}: {}", file.string(), std::strerror(errno)));
  }
  return {};
}

std::shared_ptr<Autostart> make_xdg_autostart(std::string_view app_name) {
  XdgAutostart::Options options;
  options.app_name = std::string(app_name);
  if (auto config = config_home(options.unknown_reason)) {
    options.entry_file = *config / "autostart" / (options.app_name + ".desktop");
  }
  options.executable = running_program_file();
  return std::make_shared<XdgAutostart>(std::move(options));
}

}  // namespace tesmora::platform::linux_backend

#include "e2e/shell/desktop_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace tesmora::e2e {
namespace {

// Starts a server that prints one line on descriptor 3 (its address or
// display number) and returns that line.
std::string start_server(std::vector<std::string> args, pid_t& pid) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The read end may itself be descriptor 3: close it before the write end takes 3.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_adddup2(&actions, out[1], 3);
  if (out[1] != 3) posix_spawn_file_actions_addclose(&actions, out[1]);
  // Nothing the server starts may hold on to the test's own output (the test
  // runner waits for it to close).
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + args.front());
  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  if (line.empty()) throw std::runtime_error(args.front() + " did not start");
  return line;
}

// Ends the server and whatever it started in its process group.
void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// A session bus that starts no services on demand: an accessibility bus or
// any other helper would outlive the test.
std::string write_bus_config(const std::filesystem::path& folder) {
  auto file = folder / "session-bus.conf";
  std::ofstream(file) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << folder.string()
                      << R"(</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  return file.string();
}

// The sanitizer options of the test, with the known false reports of
// WebKit's libraries left out.
std::string sanitizer_options() {
  const char* own = std::getenv("UBSAN_OPTIONS");
  std::string options = own && *own ? std::string(own) + ":" : "";
  return options + "suppressions=" TESMORA_SOURCE_DIR "/tests/e2e/shell/ubsan_suppressions.txt";
}

}  // namespace

DesktopSession::DesktopSession() {
  for (const char* name : {"home", "data", "cache", "state", "config"}) {
    std::filesystem::create_directories(dir_.path() / name);
  }
  display_ = x_.name();
  std::string address = start_server(
      {"dbus-daemon", "--config-file=" + write_bus_config(dir_.path()), "--nofork", "--print-address=3"}, bus_pid_);
  env_ = environment_with({
      {"HOME", home().string()},
      {"XDG_DATA_HOME", data_home().string()},
      {"XDG_CACHE_HOME", (dir_.path() / "cache").string()},
      {"XDG_STATE_HOME", (dir_.path() / "state").string()},
      {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
      {"DISPLAY", display_},
      {"GDK_BACKEND", "x11"},
      {"WAYLAND_DISPLAY", ""},
      {"DBUS_SESSION_BUS_ADDRESS", address},
      {"GTK_USE_PORTAL", "0"},
      {"NO_AT_BRIDGE", "1"},
      {"UBSAN_OPTIONS", sanitizer_options()},
  });
}

DesktopSession::~DesktopSession() { stop(bus_pid_); }

}  // namespace tesmora::e2e

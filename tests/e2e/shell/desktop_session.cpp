#include "e2e/shell/desktop_session.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

extern char** environ;

namespace tesmora::e2e {
namespace {

// Starts a session bus and reads the address it prints.
std::string start_bus(pid_t& pid) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args{"dbus-daemon", "--session", "--nofork", "--print-address=1"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int rc = posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) throw std::runtime_error("cannot start dbus-daemon");
  std::string address;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') address += c;
  close(out[0]);
  if (address.empty()) throw std::runtime_error("dbus-daemon printed no address");
  return address;
}

}  // namespace

DesktopSession::DesktopSession() {
  for (const char* name : {"home", "data", "cache", "state", "config"}) {
    std::filesystem::create_directories(dir_.path() / name);
  }
  std::string address = start_bus(bus_pid_);
  env_ = environment_with({
      {"HOME", home().string()},
      {"XDG_DATA_HOME", data_home().string()},
      {"XDG_CACHE_HOME", (dir_.path() / "cache").string()},
      {"XDG_STATE_HOME", (dir_.path() / "state").string()},
      {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
      {"DBUS_SESSION_BUS_ADDRESS", address},
      {"GTK_USE_PORTAL", "0"},
      {"NO_AT_BRIDGE", "1"},
  });
}

DesktopSession::~DesktopSession() {
  if (bus_pid_ > 0) {
    kill(bus_pid_, SIGTERM);
    waitpid(bus_pid_, nullptr, 0);
  }
}

}  // namespace tesmora::e2e

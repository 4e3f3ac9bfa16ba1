#include "support/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace tesmora::test {
namespace {

// Numbers apart from the test session's own (90 to 140) and from the low
// numbers that servers picking their own begin with.
constexpr int kFirst = 200;
constexpr int kCount = 600;

// Starts Xvfb on `number`; returns its pid once it says it is ready, or -1
// when it ended first (the number is taken).
pid_t start(int number, const std::string& screen) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The read end may itself be descriptor 3: close it before the write end takes 3.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_adddup2(&actions, out[1], 3);
  if (out[1] != 3) posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<std::string> args = {"Xvfb",       ":" + std::to_string(number),
                                   "-displayfd", "3",
                                   "-screen",    "0",
                                   screen,       "-nolisten",
                                   "tcp",        "-noreset",
                                   "+extension", "RANDR"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "Xvfb", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start Xvfb");
  }
  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  if (line == std::to_string(number)) return pid;
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Whether the display's socket in /tmp/.X11-unix takes a connection.
bool answers(int number) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

void stop(pid_t pid) {
  kill(-pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

XServer::XServer(const std::string& screen) {
  const int offset = getpid() % kCount;
  for (int i = 0; i < kCount; ++i) {
    const int number = kFirst + (offset + i) % kCount;
    const pid_t pid = start(number, screen);
    if (pid < 0) continue;
    if (!answers(number)) {
      stop(pid);
      continue;
    }
    pid_ = pid;
    name_ = ":" + std::to_string(number);
    return;
  }
  throw std::runtime_error("no free X display");
}

XServer::~XServer() {
  if (pid_ > 0) stop(pid_);
}

}  // namespace tesmora::test

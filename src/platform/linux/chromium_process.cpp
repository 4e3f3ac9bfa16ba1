#include "platform/linux/chromium_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "util/read_file.h"

extern char** environ;

namespace tesmora::platform::linux_backend {

namespace fs = std::filesystem;

namespace {

std::string errno_text(const char* what, int code) { return std::string(what) + ": " + std::strerror(code); }

Result<ClaimedFolder> make_profile_dir() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  auto made = make_claimed_folder(base, "tesmora-chromium-");
  if (!made) return err("Failed to create browser profile folder: " + made.error());
  return made;
}

void remove_profile(const fs::path& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  // The browser keeps its single-instance socket in a folder of its own in
  // the temporary folder, linked from the profile; a killed browser leaves
  // that folder behind.
  const fs::path socket = fs::read_symlink(dir / "SingletonSocket", ec);
  if (!ec && socket.parent_path().filename().string().starts_with("org.chromium.Chromium.")) {
    fs::remove_all(socket.parent_path(), ec);
  }
  fs::remove_all(dir, ec);
}

// Moves an fd above the range the browser uses (0-4), close-on-exec.
int lift_fd(int fd) {
  int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return lifted;
}

// The environment of the browser: ours, with the browser's configuration home
// inside the profile folder, so that its crash handler keeps its files there
// (and names the folder on its command line) instead of in the user's home.
std::vector<std::string> browser_environment(const fs::path& profile) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "CHROME_CONFIG_HOME=", 19) != 0) env.emplace_back(*e);
  }
  env.push_back("CHROME_CONFIG_HOME=" + profile.string());
  return env;
}

// Helpers that leave the browser's process group (its crash handler starts
// as a daemon) still name the profile folder on their command lines.
void kill_strays(const fs::path& profile) {
  const std::string needle = profile.string() + "/";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that ends while it is read makes the read fail (ESRCH).
    const std::string cmdline = read_whole_file(entry.path() / "cmdline").value_or("");
    if (cmdline.find(needle) != std::string::npos) ::kill(std::stoi(name), SIGKILL);
  }
}

struct SpawnAttrs {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnAttrs() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnAttrs() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

ChromiumProcess::ChromiumProcess(pid_t pid, int fd, ClaimedFolder profile)
    : pid_(pid), fd_(fd), profile_(std::move(profile.path)), claim_(std::move(profile.claim)) {
  on_exit_ = exit_cleanup::add([pid, profile = profile_] {
    ::kill(-pid, SIGKILL);
    kill_strays(profile);
    remove_profile(profile);
  });
}

ChromiumProcess::ChromiumProcess(ChromiumProcess&& other) noexcept
    : pid_(other.pid_),
      fd_(other.fd_),
      profile_(std::move(other.profile_)),
      claim_(std::move(other.claim_)),
      reaped_(other.reaped_),
      on_exit_(other.on_exit_) {
  other.pid_ = 0;
  other.fd_ = -1;
  other.profile_.clear();
  other.reaped_ = true;
  other.on_exit_ = 0;
}

ChromiumProcess::~ChromiumProcess() { terminate(std::chrono::milliseconds(0)); }

Result<ChromiumProcess> ChromiumProcess::spawn(const fs::path& executable, const std::vector<std::string>& switches) {
  ClaimedFolder made = TRY(make_profile_dir());
  const fs::path profile = made.path;

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    remove_profile(profile);
    return err(errno_text("Failed to create browser pipe", errno));
  }
  int ours = lift_fd(pair[0]);
  int theirs = lift_fd(pair[1]);
  if (ours < 0 || theirs < 0) {
    if (ours >= 0) ::close(ours);
    if (theirs >= 0) ::close(theirs);
    remove_profile(profile);
    return err("Failed to create browser pipe");
  }

  std::vector<std::string> args{executable.string()};
  args.insert(args.end(), switches.begin(), switches.end());
  args.push_back("--remote-debugging-pipe");
  args.push_back("--user-data-dir=" + profile.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = browser_environment(profile);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  SpawnAttrs sp;
  posix_spawn_file_actions_addopen(&sp.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&sp.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&sp.actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&sp.actions, theirs, 3);
  posix_spawn_file_actions_adddup2(&sp.actions, theirs, 4);
  posix_spawn_file_actions_addclosefrom_np(&sp.actions, 5);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&sp.attr, &none);
  posix_spawnattr_setsigdefault(&sp.attr, &defaults);
  posix_spawnattr_setpgroup(&sp.attr, 0);
  posix_spawnattr_setflags(&sp.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0], &sp.actions, &sp.attr, argv.data(), envp.data());
  ::close(theirs);
  if (rc != 0) {
    ::close(ours);
    remove_profile(profile);
    return err(errno_text(("Failed to start " + executable.string()).c_str(), rc));
  }
  int flags = ::fcntl(ours, F_GETFL);
  ::fcntl(ours, F_SETFL, flags | O_NONBLOCK);
  return ChromiumProcess(pid, ours, std::move(made));
}

void ChromiumProcess::kill_now() {
  // The leader is not reaped before this, so its process group id cannot
  // have been handed to anything else.
  if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGKILL);
}

void ChromiumProcess::terminate(std::chrono::milliseconds grace) {
  // Withdrawn before the leader is reaped, so the exit cleanup never kills a
  // group id handed to another process.
  if (on_exit_ != 0) exit_cleanup::remove(on_exit_);
  on_exit_ = 0;
  if (pid_ <= 0 || reaped_) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return;
  }
  auto until = std::chrono::steady_clock::now() + grace;
  for (;;) {
    // Wait without reaping: the group must stay addressable for the kill below.
    siginfo_t info{};
    int rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (rc != 0 || info.si_pid == pid_) break;
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid_, SIGKILL);
  kill_strays(profile_);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  remove_profile(profile_);
  claim_.reset();
}

}  // namespace tesmora::platform::linux_backend

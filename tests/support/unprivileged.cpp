/*
 * Runs a callback in a forked child and brings its text answer back over a pipe. When the caller
 * is root, the listed folders change owner before the fork and the child drops to user and group
 * 65534 before the callback; otherwise the child keeps the current user. For tests that start a
 * program instead, the other functions supply a command prefix that switches user and a path that
 * user can reach.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tesmora::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

}  // namespace

void hand_over_to_nobody(const fs::path& root) {
  if (::lchown(root.c_str(), kNobody, kNogroup) != 0) return;
  std::error_code ec;
  // Symbolic links to folders are not followed, so the walk stays inside `root`.
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    ::lchown(it->path().c_str(), kNobody, kNogroup);
  }
}

std::vector<std::string> as_nobody_prefix() {
  return {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNogroup),
          "--clear-groups"};
}

std::string program_nobody_can_run(const std::string& program) {
  auto others_may = [](const fs::path& path, mode_t bit) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & bit) != 0;
  };
  bool reachable = others_may(program, S_IXOTH);
  // Each folder up to the root needs the search bit for others: a program with mode 0755 below a
  // folder with mode 0700 is still out of reach.
  for (fs::path dir = fs::path(program).parent_path(); reachable && !dir.empty(); dir = dir.parent_path()) {
    reachable = others_may(dir, S_IXOTH);
    // The parent of "/" is "/" itself, so without this break the loop would not end.
    if (dir == dir.root_path()) break;
  }
  if (reachable) return program;
  // Removed with the test process.
  struct Copy {
    fs::path folder;
    std::string path;
    ~Copy() {
      std::error_code ec;
      if (!folder.empty()) fs::remove_all(folder, ec);
    }
  };
  static const Copy copy = [&program] {
    char name[] = "/tmp/tesmora-test-program-XXXXXX";
    if (!::mkdtemp(name)) return Copy{{}, program};
    ::chmod(name, 0755);
    const fs::path target = fs::path(name) / fs::path(program).filename();
    std::error_code ec;
    fs::copy_file(program, target, ec);
    ::chmod(target.c_str(), 0755);
    // Made in place (no copy of the object, whose end removes the folder).
    return Copy{name, ec ? program : target.string()};
  }();
  return copy.path;
}

std::string run_unprivileged(const std::vector<fs::path>& owned, const std::function<std::string()>& body) {
  const bool root = ::geteuid() == 0;
  if (root) {
    for (const auto& path : owned) hand_over_to_nobody(path);
  }
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::string("pipe: ") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child < 0) return std::string("fork: ") + std::strerror(errno);
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)) {
      const char* text = "cannot become nobody";
      (void)!::write(pipe_fds[1], text, std::strlen(text));
      ::_exit(1);
    }
    // The child leaves through _exit, which skips inherited static destructors, such as the one
    // that deletes the copied program while the parent still needs it.
    const std::string answer = body();
    (void)!::write(pipe_fds[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buffer[4096];
  // The read reports the end only when every write end is closed, hence the parent's close above.
  // The pipe is emptied before waitpid, since a child with a long answer would block on a full
  // pipe and never exit.
  for (;;) {
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return "the child ended by signal " + std::to_string(WTERMSIG(status)) + " " + answer;
  return answer;
}

}  // namespace tesmora::test

/*
 * Starts a child program with posix_spawnp, can send its standard output and error into temporary
 * files, and follows it to its end. All tracking runs through running(), which asks waitpid
 * without blocking and stores the exit status once. wait() polls it, and kill() and the destructor
 * consult it before they act. The output files last as long as the Process object.
 */
#include "e2e/shell/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace tesmora::e2e {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string temp_file(const char* tag) {
  std::string pattern = std::string("/tmp/tesmora-e2e-") + tag + "-XXXXXX";
  // mkstemp replaces the X's inside `pattern` itself. Only the name is kept, and the file stays on
  // disk until the destructor unlinks it.
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  close(fd);
  return pattern;
}

}  // namespace

Environment environment_with(const Environment& changes) {
  Environment env;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    auto eq = text.find('=');
    if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (const auto& [key, value] : changes) {
    if (value.empty()) {
      env.erase(key);
    } else {
      env[key] = value;
    }
  }
  return env;
}

Process::Process(std::vector<std::string> args, const Environment& env, bool capture) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    out_file_ = temp_file("out");
    err_file_ = temp_file("err");
    // There is no O_CREAT, so temp_file must have made the file before the child opens it.
    posix_spawn_file_actions_addopen(&actions, 1, out_file_.c_str(), O_WRONLY | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file_.c_str(), O_WRONLY | O_TRUNC, 0600);
  }
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once `entries` is complete, because a growing vector would move its
  // strings and leave them dangling.
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args.front());
}

Process::~Process() {
  if (running()) {
    kill();
    wait(std::chrono::seconds(20));
  }
  if (!out_file_.empty()) unlink(out_file_.c_str());
  if (!err_file_.empty()) unlink(err_file_.c_str());
}

std::optional<int> Process::wait(std::chrono::seconds limit) {
  eventually([this] { return !running(); }, limit);
  return status_;
}

bool Process::running() {
  // A reaped pid may be reused by the system, so it is not waited for again once a status is
  // stored.
  if (status_ || pid_ <= 0) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  if (done == pid_) {
    // For example, a child ended by SIGTERM (15) gives 143.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    // A failed waitpid also counts as ended, so that pollers stop.
    status_ = -1;
  }
  return false;
}

void Process::kill() {
  if (running()) ::kill(pid_, SIGTERM);
}

std::string Process::output() const { return out_file_.empty() ? "" : read_file(out_file_); }

std::string Process::errors() const { return err_file_.empty() ? "" : read_file(err_file_); }

}  // namespace tesmora::e2e

/*
 * Starts the driver as a child process and talks to it in JSON lines over two pipes. Sending gives
 * a call its id, and awaiting reads lines until that id's answer is stored; events met on the way
 * are recorded too. Waiting for an event sets the answers it meets aside as pending lines, which
 * are used up before the pipe is read again. Finishing closes the input, which tells the driver to
 * end, and collects its exit code once; the destructor does so if the test did not.
 */
#include "e2e/guides/cmd_session.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/unprivileged.h"

extern char** environ;

namespace tesmora::e2e {
namespace {

// The environment with the four XDG folders moved under `root`.
std::vector<std::string> environment(const std::filesystem::path& root) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // Every inherited XDG variable is dropped, not just the four set below, so none of the user's
    // own folders reach the driver.
    if (std::strncmp(*e, "XDG_", 4) == 0) continue;
    env.emplace_back(*e);
  }
  for (const auto& [name, sub] : {std::pair{"XDG_DATA_HOME", "data"},
                                  {"XDG_CONFIG_HOME", "config"},
                                  {"XDG_CACHE_HOME", "cache"},
                                  {"XDG_STATE_HOME", "state"}}) {
    std::filesystem::create_directories(root / sub);
    env.push_back(std::string(name) + "=" + (root / sub).string());
  }
  return env;
}

// The pointers refer to the characters inside `texts`, so `texts` must outlive the spawn and must
// not change after this call. The closing null ends the list, as posix_spawn requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

// `dir_` is declared before the two paths and so is ready when they are initialised from it.
// Standard error goes to the session's own folder even when `root` is shared.
CmdSession::CmdSession(const std::string& machine_id, const std::string& host_name,
                       const std::vector<std::string>& extra_args, const std::vector<std::string>& env_changes,
                       const std::optional<std::filesystem::path>& root, bool unprivileged)
    : root_(root.value_or(dir_.path())), stderr_file_(dir_.path() / ("stderr-" + std::to_string(::getpid()) + ".txt")) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // A file, unlike a pipe that nobody reads, cannot fill up and block the driver.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in order in the child, so the originals are closed after being duplicated. If
  // the child kept in[1], it would hold its own input open and never see the end that finish()
  // signals.
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> args;
  // Only root can switch to another user; otherwise the flag has no effect and the driver runs as
  // the current user.
  const bool drop = unprivileged && ::geteuid() == 0;
  if (drop) args = test::as_nobody_prefix();
  const std::string program = drop ? test::program_nobody_can_run(TESMORA_CMD_PATH) : std::string(TESMORA_CMD_PATH);
  for (const std::string& arg :
       {program, std::string("--machine-id"), machine_id, std::string("--host-name"), host_name})
    args.push_back(arg);
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  std::vector<std::string> env = environment(root_);
  // This comes after environment() has created the XDG folders, so they exist when they are handed
  // over.
  if (drop) {
    test::hand_over_to_nobody(dir_.path());
    test::hand_over_to_nobody(root_);
  }
  for (const auto& change : env_changes) {
    // The name keeps its "=", so a change to "TMPDIR=" does not remove a variable such as
    // "TMPDIR2=".
    const std::string name = change.substr(0, change.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(change);
  }
  // Taken only now that both lists are final: a later push_back could move the strings and leave
  // the pointers dangling.
  auto argv = pointers(args);
  auto envp = pointers(env);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  // The parent also closes its copies of the child's ends. With out[1] still open here,
  // read_line() would never see the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // posix_spawn returns the error number itself, so the text is made from `rc` and not from errno.
  if (rc != 0) throw std::runtime_error(std::string("cannot start tesmora-cmd: ") + std::strerror(rc));
  to_driver_ = ::fdopen(in[1], "w");
  from_driver_ = ::fdopen(out[0], "r");
}

CmdSession::~CmdSession() {
  if (!exit_code_) finish();
  if (from_driver_) std::fclose(from_driver_);
}

std::string CmdSession::read_line() {
  // A driver silent for this long has stopped: the test fails instead of
  // waiting for ever (nothing waits on this to pass).
  constexpr int kSilenceLimitMs = 180'000;
  std::string line;
  for (;;) {
    // Only when nothing read is left in the stream's buffer (glibc's).
    if (from_driver_->_IO_read_ptr >= from_driver_->_IO_read_end) {
      // poll() sees only the pipe, not bytes already in the stream's buffer; polling while a line
      // waits there could time out for nothing. Only a result of 0 is silence: a closed pipe goes
      // on to fgetc, which returns EOF.
      pollfd ready{::fileno(from_driver_), POLLIN, 0};
      if (::poll(&ready, 1, kSilenceLimitMs) == 0) {
        throw std::runtime_error("tesmora-cmd said nothing for 180 s; its last partial line: " + line);
      }
    }
    const int c = std::fgetc(from_driver_);
    if (c == EOF) break;
    if (c == '\n') return line;
    line.push_back(static_cast<char>(c));
  }
  throw std::runtime_error("tesmora-cmd ended before answering");
}

int CmdSession::send(const std::string& command, const Json& args) {
  const int id = next_id_++;
  const std::string request = Json{{"id", id}, {"cmd", command}, {"args", args}}.dump() + "\n";
  std::fputs(request.c_str(), to_driver_);
  // Without the flush the request could stay in the buffer while await() waits for its answer, and
  // both sides would wait for each other.
  std::fflush(to_driver_);
  return id;
}

void CmdSession::control(const Json& line) {
  const std::string text = line.dump() + "\n";
  std::fputs(text.c_str(), to_driver_);
  std::fflush(to_driver_);
}

// Only events read from now on count; one already in `events_` does not end the wait. For those,
// use wait_for_nth_event().
Json CmdSession::wait_for_event(const std::string& name) {
  for (;;) {
    const std::string line = read_line();
    // With exceptions off, a plain text line gives a discarded value that is not an object, so the
    // checks below pass over it.
    Json record = Json::parse(line, nullptr, false);
    note_event(record);
    if (record.is_object() && record.value("event", "") == name) return record["payload"];
    if (record.is_object() && record.contains("id") && (record.contains("ok") || record.contains("err"))) {
      pending_lines_.push_back(line);
    }
  }
}

// The program's own lines share standard output; an answer is a record that
// carries an id.
void CmdSession::read_answer() {
  for (;;) {
    std::string line;
    // Pending lines go first, which keeps answers in the order they arrived. Their events were
    // noted when they were first read, so only fresh lines are noted here.
    bool fresh = pending_lines_.empty();
    if (!fresh) {
      line = pending_lines_.front();
      pending_lines_.erase(pending_lines_.begin());
    } else {
      line = read_line();
    }
    Json record = Json::parse(line, nullptr, false);
    if (fresh) note_event(record);
    if (!record.is_object() || !record.contains("id") || !record["id"].is_number_integer()) continue;
    if (!record.contains("ok") && !record.contains("err")) continue;
    const int id = record["id"].get<int>();
    answered_.push_back(id);
    if (record.contains("ok"))
      answers_[id] = {record["ok"], std::nullopt};
    else
      answers_[id] = {std::nullopt, record.value("err", "")};
    return;
  }
}

// `n` counts from 1 and includes events already seen: with one seen, n = 2 waits for just one
// more.
Json CmdSession::wait_for_nth_event(const std::string& name, std::size_t n) {
  while (events(name).size() < n) wait_for_event(name);
  return events(name)[n - 1];
}

void CmdSession::note_event(const Json& record) {
  if (record.is_object() && record.contains("event") && record["event"].is_string()) {
    events_.emplace_back(record["event"].get<std::string>(), record.value("payload", Json()));
  }
}

std::vector<Json> CmdSession::events(const std::string& name) const {
  std::vector<Json> out;
  for (const auto& [event, payload] : events_) {
    if (event == name) out.push_back(payload);
  }
  return out;
}

std::vector<std::string> CmdSession::event_names() const {
  std::vector<std::string> out;
  for (const auto& [event, payload] : events_) out.push_back(event);
  return out;
}

std::string CmdSession::stderr_text() const {
  std::ifstream in(stderr_file_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void CmdSession::drain() {
  try {
    // The loop ends only by the exception from read_line(), at the end of the output or after its
    // silence limit.
    for (;;) read_answer();
  } catch (const std::runtime_error&) {
    // the end of its output
  }
}

// The answer is taken out of the map, so each id can be awaited once; a second await would read on
// until read_line() throws.
Answer CmdSession::await(int id) {
  while (!answers_.contains(id)) read_answer();
  return answers_.extract(id).mapped();
}

Answer CmdSession::call(const std::string& command, const Json& args) { return await(send(command, args)); }

Json CmdSession::ok(const std::string& command, const Json& args) {
  Answer answer = call(command, args);
  // A failed expectation does not stop the test: the caller gets null and goes on.
  EXPECT_TRUE(answer.ok) << command << " " << args.dump() << ": " << answer.err.value_or("");
  return answer.ok.value_or(Json());
}

std::string CmdSession::error(const std::string& command, const Json& args) {
  Answer answer = call(command, args);
  EXPECT_TRUE(answer.err) << command << " " << args.dump() << " answered " << answer.ok.value_or(Json()).dump();
  return answer.err.value_or("");
}

void CmdSession::kill_now() {
  // Once the driver has been waited for, its process id may belong to another process, so no
  // signal is sent.
  if (exit_code_) return;
  ::kill(pid_, SIGKILL);
  finish();
}

int CmdSession::finish() {
  if (exit_code_) return *exit_code_;
  if (to_driver_) std::fclose(to_driver_);
  to_driver_ = nullptr;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Death by a signal is reported the way shells do, as 128 plus its number: after kill_now(),
  // SIGKILL (9) gives 137.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return *exit_code_;
}

}  // namespace tesmora::e2e

/*
 * Starts tesmora-cmd as a child process, feeds it request lines from a file and turns its protocol
 * file into Json records that tests look up by call id. Each run gets its own numbered files,
 * while the XDG folders and database stay the same for one CmdEnv, so a later run sees what an
 * earlier one stored. The lookups in CmdResult report a test failure and return an empty value
 * when the answer is not of the expected kind. The setting helpers open the same database directly
 * and belong between runs.
 */
#include "cmd_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "db/pool_open.h"
#include "db/settings.h"
#include "support/unprivileged.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tesmora::e2e {
namespace fs = std::filesystem;
namespace {

// A file that cannot be opened reads as empty text, so a run that wrote no protocol yields no
// records.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The test's environment without its XDG folders, with the run's own.
std::vector<std::string> environment(const CmdEnv& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    // Inherited entries are dropped rather than followed by a second one of the same name, as a
    // lookup might find the first. "HOME=" includes the sign so that longer names starting with
    // HOME survive.
    if (entry.rfind("XDG_", 0) == 0 || entry.rfind("HOME=", 0) == 0) continue;
    out.push_back(entry);
  }
  out.push_back("HOME=" + (env.root() / "home").string());
  out.push_back("XDG_DATA_HOME=" + env.data_home().string());
  out.push_back("XDG_CONFIG_HOME=" + env.config_home().string());
  out.push_back("XDG_CACHE_HOME=" + (env.root() / "cache").string());
  out.push_back("XDG_STATE_HOME=" + (env.root() / "state").string());
  return out;
}

}  // namespace

std::optional<Json> CmdResult::answer(int id) const {
  for (const auto& record : protocol) {
    // Other records may carry an id as well, so only one with "ok" or "err" counts; the first
    // match wins.
    if (record.contains("id") && record["id"] == id && (record.contains("ok") || record.contains("err"))) {
      return record;
    }
  }
  return std::nullopt;
}

// Null is also a valid "ok" value, so the recorded failure is what tells a missing answer from a
// null one.
Json CmdResult::ok(int id) const {
  auto record = answer(id);
  if (!record) {
    ADD_FAILURE() << "call " << id << " was not answered";
    return nullptr;
  }
  if (!record->contains("ok")) {
    ADD_FAILURE() << "call " << id << " failed: " << record->dump();
    return nullptr;
  }
  return (*record)["ok"];
}

std::string CmdResult::error(int id) const {
  auto record = answer(id);
  if (!record) {
    ADD_FAILURE() << "call " << id << " was not answered";
    return {};
  }
  if (!record->contains("err")) {
    ADD_FAILURE() << "call " << id << " succeeded: " << record->dump();
    return {};
  }
  return (*record)["err"].get<std::string>();
}

std::vector<Json> CmdResult::records_with(const std::string& key) const {
  std::vector<Json> out;
  for (const auto& record : protocol) {
    if (record.contains(key)) out.push_back(record);
  }
  return out;
}

CmdEnv::CmdEnv() { fs::create_directories(dir_ / "home"); }

CmdResult CmdEnv::run(const std::vector<std::string>& lines, const std::vector<std::string>& args) const {
  // Shared by every CmdEnv in the process, so runs must not be started from several threads at
  // once.
  static int run_number = 0;
  const fs::path base = dir_ / ("run" + std::to_string(++run_number));
  {
    // The block closes the stream, so the input is fully written before the child opens it.
    std::ofstream in(base.string() + ".in", std::ios::binary);
    for (const auto& line : lines) in << line << '\n';
  }
  const std::string in_path = base.string() + ".in";
  const std::string out_path = base.string() + ".out";
  const std::string err_path = base.string() + ".err";
  const std::string protocol_path = base.string() + ".protocol";

  std::vector<std::string> argv_text;
  // Done before each run, after the input file is written, because files made since the last run
  // still belong to root.
  if (unprivileged_ && ::geteuid() == 0) {
    test::hand_over_to_nobody(dir_.path());
    argv_text = test::as_nobody_prefix();
  }
  const std::string program = argv_text.empty() ? TESMORA_CMD_PATH : test::program_nobody_can_run(TESMORA_CMD_PATH);
  for (const std::string& arg : {program, std::string("--protocol-out"), protocol_path}) argv_text.push_back(arg);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // These pointers reach into argv_text, which must not change from here until the spawn.
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto env_text = environment(*this);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  // posix_spawn does not search PATH and returns the error number itself.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  CmdResult result;
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return result;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Follows the shell's convention: a child killed by signal 9 gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.stdout_lines = split_lines(read_text(out_path));
  result.stderr_text = read_text(err_path);
  for (const auto& line : split_lines(read_text(protocol_path))) {
    // With exceptions off, a bad line comes back as discarded, and the remaining lines are still
    // read.
    Json record = Json::parse(line, nullptr, false);
    if (record.is_discarded()) {
      ADD_FAILURE() << "protocol line is not JSON: " << line;
      continue;
    }
    result.protocol.push_back(record);
  }
  return result;
}

// A failed ASSERT leaves only this function; the calling test goes on.
void write_setting(const CmdEnv& env, const std::string& key, const std::string& value) {
  auto pool = db::open_local_pool(env.database());
  ASSERT_TRUE(pool.ok()) << pool.error();
  auto written = db::write_setting(*pool, key, value);
  ASSERT_TRUE(written.ok()) << written.error();
  pool->close();
}

std::optional<std::string> read_setting(const CmdEnv& env, const std::string& key) {
  auto pool = db::open_local_pool(env.database());
  if (!pool.ok()) {
    ADD_FAILURE() << pool.error();
    return std::nullopt;
  }
  auto value = db::read_setting(*pool, key);
  // Closed before the value is checked, so the error path closes it too.
  pool->close();
  if (!value.ok()) {
    ADD_FAILURE() << value.error();
    return std::nullopt;
  }
  return *value;
}

// dump() escapes line breaks inside strings, so a call always stays on one input line.
std::string call(int id, const std::string& cmd, const Json& args) {
  return Json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump();
}

}  // namespace tesmora::e2e

#pragma once

// One running tesmora-cmd in fresh XDG folders, driven call by call: each
// call is written as a request line and its answer awaited before the next,
// so the calls of a test run strictly one after the other.

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace tesmora::e2e {

using Json = nlohmann::ordered_json;

struct Answer {
  std::optional<Json> ok;
  std::optional<std::string> err;
};

class CmdSession {
 public:
  // `extra_args` follow the identity flags; `env_changes` ("NAME=value")
  // replace or add to the inherited environment. With `root`, the XDG
  // folders lie under it (so that sessions one after another share them)
  // instead of under a folder of the session's own. `unprivileged`: the
  // driver runs as the user "nobody" (when the test runs as root), its
  // folders handed to that user first.
  CmdSession(const std::string& machine_id, const std::string& host_name,
             const std::vector<std::string>& extra_args = {}, const std::vector<std::string>& env_changes = {},
             const std::optional<std::filesystem::path>& root = std::nullopt, bool unprivileged = false);
  ~CmdSession();
  CmdSession(const CmdSession&) = delete;
  CmdSession& operator=(const CmdSession&) = delete;

  Answer call(const std::string& command, const Json& args = Json::object());
  // Sends a call without waiting: its id, for await().
  int send(const std::string& command, const Json& args = Json::object());
  // Writes a control line ({"ctl": ...}); the driver takes it before the
  // calls written after it.
  void control(const Json& line);
  // The answer of call `id`, reading (and keeping) the answers that come first.
  Answer await(int id);
  // Reads on until an event of that name comes: its payload. Answers read
  // meanwhile are kept for await().
  Json wait_for_event(const std::string& name);
  // The ids answered so far, in the order of their answers.
  const std::vector<int>& answered() const { return answered_; }
  // The value of a call that must succeed / the text of one that must fail.
  Json ok(const std::string& command, const Json& args = Json::object());
  std::string error(const std::string& command, const Json& args = Json::object());

  // Ends the input and waits for the driver: its exit code.
  int finish();
  // Ends the driver at once, as a crash would (SIGKILL), and waits for it.
  void kill_now();
  // After finish(): reads the answers the driver wrote before it ended.
  void drain();

  std::filesystem::path root() const { return root_; }
  std::filesystem::path storage_dir() const { return root_ / "data" / "com.tesmora.desktop" / "storage"; }
  // What the driver wrote to standard error so far.
  std::string stderr_text() const;
  // Reads on until `n` events of that name have been seen in all (those
  // read while awaiting answers included): the n-th one's payload.
  Json wait_for_nth_event(const std::string& name, std::size_t n);
  // The names of all events read so far, in order.
  std::vector<std::string> event_names() const;
  // The payloads of the events of that name read so far, in order.
  std::vector<Json> events(const std::string& name) const;

 private:
  std::string read_line();
  void read_answer();

  // The record of an event line, kept in events_.
  void note_event(const Json& record);

  test::TempDir dir_;
  std::filesystem::path root_;
  std::filesystem::path stderr_file_;
  std::vector<std::pair<std::string, Json>> events_;
  pid_t pid_ = -1;
  std::FILE* to_driver_ = nullptr;
  std::FILE* from_driver_ = nullptr;
  int next_id_ = 1;
  std::map<int, Answer> answers_;
  std::vector<std::string> pending_lines_;  // answers read while waiting for an event
  std::vector<int> answered_;
  std::optional<int> exit_code_;
};

}  // namespace tesmora::e2e

#pragma once

// Runs the built tesmora-cmd in a fresh set of XDG folders with the given
// input lines and collects what it wrote.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace tesmora::e2e {

using Json = nlohmann::ordered_json;

struct CmdResult {
  int exit_code = -1;
  std::vector<std::string> stdout_lines;
  std::string stderr_text;
  std::vector<Json> protocol;

  // The answer record of call `id`; nullopt when it was never answered.
  std::optional<Json> answer(int id) const;
  // The "ok" value of call `id` (fails the test when it is an error).
  Json ok(int id) const;
  // The "err" text of call `id` (fails the test when it succeeded).
  std::string error(int id) const;
  // Every record with this key (e.g. "opener", "event", "window").
  std::vector<Json> records_with(const std::string& key) const;
};

class CmdEnv {
 public:
  CmdEnv();
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path data_home() const { return dir_ / "data"; }
  std::filesystem::path config_home() const { return dir_ / "config"; }
  std::filesystem::path app_data_dir() const { return data_home() / "com.tesmora.desktop"; }
  std::filesystem::path storage_dir() const { return app_data_dir() / "storage"; }
  std::filesystem::path database() const { return storage_dir() / "tesmora.db"; }
  std::filesystem::path autostart_entry() const { return config_home() / "autostart" / "Tesmora.desktop"; }

  CmdResult run(const std::vector<std::string>& lines, const std::vector<std::string>& args = {}) const;

  // From now on the driver runs as the unprivileged user "nobody" (when the
  // test runs as root), so that code going astray on hostile input can touch
  // nothing it was not given: the run's folders are handed to that user
  // before each run.
  void run_unprivileged() { unprivileged_ = true; }

 private:
  test::TempDir dir_;
  bool unprivileged_ = false;
};

// Settings of the run's local database, written or read while no run is going.
void write_setting(const CmdEnv& env, const std::string& key, const std::string& value);
std::optional<std::string> read_setting(const CmdEnv& env, const std::string& key);

// {"id":id,"cmd":cmd,"args":args}
std::string call(int id, const std::string& cmd, const Json& args = Json::object());

}  // namespace tesmora::e2e

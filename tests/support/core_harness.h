#pragma once

// The core in-process with the platform doubles: a headless shell whose
// event loop does not run (the test is the main thread), a manual clock,
// folders under a temporary folder, a recording opener and an in-memory
// start-at-login entry. Commands are dispatched as the shell would and their
// answers awaited.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/command_table.h"
#include "core/app.h"
#include "core/state.h"
#include "platform/testing/fake_folders.h"
#include "platform/testing/fixed_identity.h"
#include "platform/testing/fixed_program_location.h"
#include "platform/testing/headless_shell.h"
#include "platform/testing/manual_clock.h"
#include "platform/testing/memory_autostart.h"
#include "platform/testing/recording_opener.h"
#include "support/temp_dir.h"

namespace tesmora::test {

using Json = platform::Json;

class CoreHarness {
 public:
  CoreHarness();
  ~CoreHarness();

  // Creates the window "main" (as the shell does before setup) and runs the
  // setup hook: start-up with AppState registered.
  Status start(bool main_focused = true);

  // Dispatches the call from window "main" and waits for its answer; a name
  // that is no command is answered as the shell answers it.
  Result<Json> call(const std::string& command, Json args = Json::object());
  Result<Json> call(std::span<const app::CommandEntry> table, const std::string& command, Json args = Json::object());

  std::shared_ptr<core::AppState> state() { return app->try_state(); }
  // Window and event records of the shell, without the window creation.
  std::vector<Json> shell_requests() const;
  // Waits until the shell has made a record that `match` accepts (at most a
  // minute, so a fault fails the test instead of hanging it).
  bool wait_for_record(const std::function<bool(const Json&)>& match);

  TempDir dir;
  std::shared_ptr<platform::testing::ManualClock> clock;
  std::shared_ptr<platform::testing::FakeFolders> folders;
  std::shared_ptr<platform::testing::FixedIdentity> identity;
  std::shared_ptr<platform::testing::RecordingOpener> opener;
  std::shared_ptr<platform::testing::MemoryAutostart> autostart;
  // A program file outside any installation, unless a test moves it.
  std::shared_ptr<platform::testing::FixedProgramLocation> program;

 private:
  std::mutex records_mutex_;
  std::condition_variable records_changed_;

 public:
  platform::testing::HeadlessShell shell;
  // Last, so its runtime stops before anything it borrows goes away.
  std::unique_ptr<core::App> app;
};

}  // namespace tesmora::test

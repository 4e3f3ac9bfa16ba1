#pragma once

// A running core for recorder tests: the application handle over a headless
// shell, the platform doubles, a real local database in a temporary folder,
// and the registered state with its recorder.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/recorder_shared.h"
#include "core/state.h"
#include "db/models/step.h"
#include "platform/testing/fake_accessibility.h"
#include "platform/testing/fake_screen.h"
#include "platform/testing/fake_window_info.h"
#include "platform/testing/headless_shell.h"
#include "platform/testing/manual_clock.h"
#include "platform/testing/scripted_input.h"
#include "support/temp_dir.h"

namespace tesmora::recorder::test {

// A copy of a guarded value, and a replacement of it.
template <typename T>
T get(Guarded<T>& guarded) {
  auto guard = lock_state(guarded);
  return **guard;
}
template <typename T, typename U>
void put(Guarded<T>& guarded, U&& value) {
  auto guard = lock_state(guarded);
  **guard = std::forward<U>(value);
}

// Real time, except that a click's wait for a second press can be held
// until the test lets it go.
class GateTicker final : public Ticker {
 public:
  Clock::time_point now() override { return Clock::now(); }
  void sleep(std::chrono::milliseconds duration) override;
  void double_click_wait(std::chrono::milliseconds duration) override;

  void hold();
  void release();
  // Blocks until `count` clicks wait at the closed gate.
  void wait_for_waiting(int count);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  int waiting_ = 0;
};

// The headless shell, with failures a test can switch on.
class TestShell final : public platform::Shell {
 public:
  int run(const platform::AppConfig& config, platform::ShellHandlers& handlers) override {
    return inner.run(config, handlers);
  }
  std::shared_ptr<platform::Window> window(std::string_view label) override { return inner.window(label); }
  Result<std::shared_ptr<platform::Window>> create_window(const platform::WindowConfig& config) override;
  std::optional<platform::MonitorInfo> primary_monitor() override { return inner.primary_monitor(); }
  Status emit(std::string_view event, const platform::Json& payload) override;
  void run_on_main(std::function<void()> task) override { inner.run_on_main(std::move(task)); }
  bool is_main_thread() const override { return inner.is_main_thread(); }
  void request_exit(int code) override { inner.request_exit(code); }
  void request_restart() override {}
  bool restart_requested() const override { return false; }

  // Events emitted so far under this name, payloads in order.
  std::vector<platform::Json> events(std::string_view name) const;
  // Window requests so far, as "<label>:<request>".
  std::vector<std::string> window_requests() const;
  std::vector<platform::WindowConfig> created_windows() const;

  platform::testing::HeadlessShell inner;
  std::atomic<bool> fail_emit{false};
  std::atomic<bool> fail_create{false};

 private:
  mutable std::mutex mutex_;
  std::vector<platform::WindowConfig> created_;
};

// What the recorder wrote on the standard streams.
class Lines {
 public:
  RecorderLines sink();
  std::vector<std::string> out() const;
  std::vector<std::string> err() const;
  bool err_has(std::string_view text) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> out_;
  std::vector<std::string> err_;
};

struct HarnessOptions {
  std::vector<platform::MonitorInfo> monitors = {{"fake-0", 0, 0, 1920, 1080, 1.0}};
  RecorderTimings timings;
  // Replaces doubles by real services (the Linux backends' tests).
  std::function<void(platform::Services&)> services;
};

class RecorderHarness {
 public:
  explicit RecorderHarness(HarnessOptions options = {});
  ~RecorderHarness();

  // A guide row in the local database, by plain SQL.
  void add_guide(const std::string& id, const std::string& title = "Guide");
  void add_step(const std::string& guide_id, int32_t order_index);
  void exec(const std::string& sql);
  std::vector<db::Step> steps(const std::string& guide_id);
  // The first column of the first row of a query without values, as text
  // ("NULL" for null; empty when there is no row).
  std::string scalar(const std::string& sql);
  // The PNG files under the guide's images folder.
  std::vector<std::filesystem::path> images(const std::string& guide_id) const;
  // Starts recording into the guide and shows the widget, as the page does.
  void start(const std::string& guide_id, std::optional<int32_t> insert_at = std::nullopt);
  // Waits (at most 20 s) until no capture is pending.
  void wait_for_captures();
  std::filesystem::path storage() const { return storage_; }
  // Sets the selection directly, as a start does first.
  void select(const std::optional<std::string>& guide_id);

  ::tesmora::test::TempDir dir;
  std::shared_ptr<platform::testing::ManualClock> clock;
  std::shared_ptr<platform::testing::FakeScreen> screen;
  std::shared_ptr<platform::testing::FakeAccessibility> a11y;
  std::shared_ptr<platform::testing::FakeWindowInfo> windows;
  std::shared_ptr<platform::testing::ScriptedInput> input;
  std::shared_ptr<GateTicker> ticker;
  Lines lines;
  TestShell shell;
  std::shared_ptr<RecorderShared> recorder;
  std::unique_ptr<core::App> app;
  std::shared_ptr<core::AppState> state;

 private:
  std::filesystem::path storage_;
};

}  // namespace tesmora::recorder::test

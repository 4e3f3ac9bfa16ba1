/*
 * Assembles a recorder with its state, local database, platform doubles and headless shell, and
 * gives tests the means to drive and inspect it. The recorder is built first, then the services
 * and the app, and last the state, which shares the recorder and is registered with the app.
 * GateTicker holds clicks back, TestShell makes chosen calls fail, and Lines collects output.
 * Their data may be touched from several threads, so it sits behind mutexes or in atomics.
 * Teardown opens the gate and waits for captures before the app and state are dropped.
 */
#include "support/recorder_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "db/pool_open.h"
#include "db/queries/step_queries.h"
#include "platform/testing/fake_folders.h"
#include "platform/testing/fixed_identity.h"
#include "recorder/input_hook.h"
#include "recorder/recording_control.h"
#include "util/id.h"
#include "util/time.h"

namespace tesmora::recorder::test {

void GateTicker::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

// The duration is not used: with the gate open the call returns at once, otherwise it blocks until
// release(). The caller is counted in either case, and the notify wakes a test blocked in
// wait_for_waiting.
void GateTicker::double_click_wait(std::chrono::milliseconds) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !held_; });
  --waiting_;
}

// Stops only waits that reach the gate from now on or are still blocked there, so call it before
// the click is sent.
void GateTicker::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void GateTicker::release() {
  std::lock_guard lock(mutex_);
  held_ = false;
  // Held clicks and wait_for_waiting share one condition variable, so all waiters are woken and
  // each checks its own condition.
  changed_.notify_all();
}

void GateTicker::wait_for_waiting(int count) {
  std::unique_lock lock(mutex_);
  // More than `count` waiters also satisfy this. There is no time limit, so the clicks must be
  // sure to arrive.
  changed_.wait(lock, [&] { return waiting_ >= count; });
}

Result<std::shared_ptr<platform::Window>> TestShell::create_window(const platform::WindowConfig& config) {
  // A simulated failure returns before the request is noted, so created_windows() lists only those
  // passed on to the inner shell.
  if (fail_create) return err("window creation failed");
  {
    std::lock_guard lock(mutex_);
    created_.push_back(config);
  }
  return inner.create_window(config);
}

Status TestShell::emit(std::string_view event, const platform::Json& payload) {
  // An event that fails here never reaches the inner shell, so events() does not show it.
  if (fail_emit) return err("event emission failed");
  return inner.emit(event, payload);
}

std::vector<platform::Json> TestShell::events(std::string_view name) const {
  std::vector<platform::Json> out;
  for (const auto& record : inner.records())
    if (record.contains("event") && record["event"] == name) out.push_back(record["payload"]);
  return out;
}

std::vector<std::string> TestShell::window_requests() const {
  std::vector<std::string> out;
  for (const auto& record : inner.records())
    if (record.contains("window"))
      out.push_back(record["window"].get<std::string>() + ":" + record["request"].get<std::string>());
  return out;
}

std::vector<platform::WindowConfig> TestShell::created_windows() const {
  std::lock_guard lock(mutex_);
  return created_;
}

// Both callbacks capture `this`, so this object must outlive whatever holds the sink. Each line is
// copied, since the view need not stay valid after the call.
RecorderLines Lines::sink() {
  return RecorderLines{[this](std::string_view line) {
                         std::lock_guard lock(mutex_);
                         out_.emplace_back(line);
                       },
                       [this](std::string_view line) {
                         std::lock_guard lock(mutex_);
                         err_.emplace_back(line);
                       }};
}

std::vector<std::string> Lines::out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::vector<std::string> Lines::err() const {
  std::lock_guard lock(mutex_);
  return err_;
}

bool Lines::err_has(std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (const auto& line : err_)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

RecorderHarness::RecorderHarness(HarnessOptions options)
    : clock(std::make_shared<platform::testing::ManualClock>(parse_timestamp("2026-03-02T10:00:00Z").value())),
      screen(std::make_shared<platform::testing::FakeScreen>(options.monitors)),
      a11y(std::make_shared<platform::testing::FakeAccessibility>()),
      windows(std::make_shared<platform::testing::FakeWindowInfo>()),
      input(std::make_shared<platform::testing::ScriptedInput>()),
      ticker(std::make_shared<GateTicker>()) {
  recorder = std::make_shared<RecorderShared>(RecorderTuning{ticker, options.timings, lines.sink()});
  platform::Services services;
  services.clock = clock;
  auto folders = std::make_shared<platform::testing::FakeFolders>(dir.path());
  services.folders = folders;
  services.identity = std::make_shared<platform::testing::FixedIdentity>("machine-a", "test-host");
  services.input = input;
  services.screen = screen;
  services.accessibility = a11y;
  services.window_info = windows;
  // Runs once the doubles are in place and before the app gets the services, so the hook can
  // replace any of them.
  if (options.services) options.services(services);
  app = std::make_unique<core::App>(shell, services, 4);

  // Taken from the same fake folders the app was given, so the database and image paths used here
  // lie under the harness's temporary folder.
  storage_ = folders->app_data_dir().value() / "storage";
  core::AppStateInit init;
  init.local_pool = db::open_local_pool(storage_ / "tesmora.db").value();
  init.recorder = recorder;
  init.displays = options.monitors;
  state = std::make_shared<core::AppState>(std::move(init));
  app->manage(state);
}

RecorderHarness::~RecorderHarness() {
  // The gate opens first, because a click held there cannot go on until it does. Input is stopped
  // before the wait, and the app and state go only after it.
  ticker->release();
  input->stop();
  wait_for_captures();
  app.reset();
  state.reset();
}

// A failed ASSERT leaves only this function, not the test that called it; the test goes on unless
// it checks for a fatal failure itself.
void RecorderHarness::exec(const std::string& sql) {
  auto lease = state->pools.local_pool().acquire();
  ASSERT_TRUE(lease.ok()) << lease.error();
  auto done = (*lease)->exec(sql);
  ASSERT_TRUE(done.ok()) << done.error();
}

// The values are pasted between single quotes, so neither the id nor the title may contain one.
void RecorderHarness::add_guide(const std::string& id, const std::string& title) {
  exec(
      "INSERT INTO projects (id, title, created_at, updated_at, theme_id, is_synced, collaboration_version) VALUES ('" +
      id + "', '" + title + "', '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00', 'default', 0, 0)");
}

void RecorderHarness::add_step(const std::string& guide_id, int32_t order_index) {
  exec("INSERT INTO steps (id, project_id, order_index, action_type, image_path, is_masked) VALUES ('" + new_uuid_v4() +
       "', '" + guide_id + "', " + std::to_string(order_index) + ", 'click', 'NONE', 0)");
}

std::vector<db::Step> RecorderHarness::steps(const std::string& guide_id) {
  auto loaded = db::load_steps(state->pools.local_pool(), guide_id);
  EXPECT_TRUE(loaded.ok()) << loaded.error();
  return loaded.ok() ? *loaded : std::vector<db::Step>{};
}

// Uses EXPECT with early returns because ASSERT works only in functions that return void. An error
// therefore also gives an empty string, but marks the test as failed if the lease or the prepare
// went wrong.
std::string RecorderHarness::scalar(const std::string& sql) {
  auto lease = state->pools.local_pool().acquire();
  EXPECT_TRUE(lease.ok());
  if (!lease.ok()) return "";
  auto stmt = (*lease)->prepare(sql);
  EXPECT_TRUE(stmt.ok()) << stmt.error();
  if (!stmt.ok()) return "";
  auto row = stmt->step();
  if (!row.ok() || !*row) return "";
  return stmt->is_null(0) ? "NULL" : std::string(stmt->column_text(0));
}

std::vector<std::filesystem::path> RecorderHarness::images(const std::string& guide_id) const {
  std::vector<std::filesystem::path> out;
  const auto folder = storage_ / "projects" / guide_id / "images";
  std::error_code ec;
  // If the folder does not exist, the error_code form yields an end iterator, so a guide without
  // images gives an empty list. The order of the paths is unspecified.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".png") out.push_back(entry.path());
  return out;
}

void RecorderHarness::start(const std::string& guide_id, std::optional<int32_t> insert_at) {
  auto started = start_recording(*app, *state, guide_id, std::string("local"), insert_at);
  ASSERT_TRUE(started.ok()) << started.error();
}

void RecorderHarness::wait_for_captures() {
  // Measured in real time, as the harness's manual clock is separate from it. After the limit the
  // check below fails the test instead of letting it hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (recorder->pending_captures.load() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(recorder->pending_captures.load(), 0u);
}

// The library becomes "local" even when `guide_id` is empty. The first guard is still held while
// the second value is set, so the new project cannot be read under its lock before the library is
// in place.
void RecorderHarness::select(const std::optional<std::string>& guide_id) {
  auto project = lock_state(state->recording_project_id);
  **project = guide_id;
  auto library = lock_state(state->recording_library_id);
  **library = std::string("local");
}

}  // namespace tesmora::recorder::test

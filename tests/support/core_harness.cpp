/*
 * Runs the application core inside the test process and turns its asynchronous commands into
 * blocking calls. A call wraps a promise in a reply, dispatches the command and waits on the
 * future until the core has answered. The shell's callback signals each record it makes, which
 * wakes wait_for_record. start has to come before commands that need the state registered during
 * setup.
 */
#include "support/core_harness.h"

#include <future>

#include "app/dispatcher.h"
#include "app/setup_app.h"

namespace tesmora::test {
namespace {

class PromiseReply final : public platform::Reply {
 public:
  std::future<Result<Json>> answer() { return promise_.get_future(); }
  void resolve(Json value) override { settle(Result<Json>(std::move(value))); }
  void reject(std::string message) override { settle(err(std::move(message))); }

 private:
  void settle(Result<Json> result) {
    std::lock_guard lock(mutex_);
    // The first answer wins. A promise throws when it is set twice, so a later answer is dropped,
    // and the mutex lets answers come from different threads.
    if (settled_) return;
    settled_ = true;
    promise_.set_value(std::move(result));
  }
  std::mutex mutex_;
  bool settled_ = false;
  std::promise<Result<Json>> promise_;
};

}  // namespace

CoreHarness::CoreHarness()
    : clock(std::make_shared<platform::testing::ManualClock>(from_unix_seconds(1'000))),
      folders(std::make_shared<platform::testing::FakeFolders>(dir.path())),
      identity(std::make_shared<platform::testing::FixedIdentity>("machine-1", "host-1")),
      opener(std::make_shared<platform::testing::RecordingOpener>()),
      autostart(std::make_shared<platform::testing::MemoryAutostart>()),
      program(std::make_shared<platform::testing::FixedProgramLocation>(dir.path() / "build" / "tesmora")),
      shell([this](const Json&) {
        // Nothing is written under the lock, but it keeps the signal from falling between a
        // waiter's check and its sleep, where it would be lost.
        std::lock_guard lock(records_mutex_);
        records_changed_.notify_all();
      }) {
  platform::Services services{clock, folders, identity, opener, autostart};
  services.program = program;
  app = std::make_unique<core::App>(shell, services);
}

CoreHarness::~CoreHarness() { app.reset(); }

Status CoreHarness::start(bool main_focused) {
  platform::WindowConfig main;
  main.label = "main";
  main.focus = main_focused;
  TRY(shell.create_window(main));
  return app::setup_app(*app);
}

Result<Json> CoreHarness::call(const std::string& command, Json args) {
  return call(app::command_table(), command, std::move(args));
}

Result<Json> CoreHarness::call(std::span<const app::CommandEntry> table, const std::string& command, Json args) {
  auto reply = std::make_shared<PromiseReply>();
  auto answer = reply->answer();
  platform::Invocation invocation{command, std::move(args), "main", reply};
  // An unknown name must be answered here, because nothing else would settle the promise and the
  // get below would wait forever.
  if (!app::dispatch_command(*app, invocation, table)) app::answer_not_found(invocation);
  return answer.get();
}

bool CoreHarness::wait_for_record(const std::function<bool(const Json&)>& match) {
  auto found = [&] {
    for (const auto& record : shell.records()) {
      if (match(record)) return true;
    }
    return false;
  };
  std::unique_lock lock(records_mutex_);
  // The records are checked before the first wait, so one made before this call counts too.
  return records_changed_.wait_for(lock, std::chrono::minutes(1), found);
}

std::vector<Json> CoreHarness::shell_requests() const {
  std::vector<Json> out;
  for (const auto& record : shell.records()) {
    // Records without a "request" field, such as events, read as an empty text here and are kept.
    if (record.value("request", "") != "create") out.push_back(record);
  }
  return out;
}

}  // namespace tesmora::test

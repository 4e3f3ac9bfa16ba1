/*
 * Plays a scripted browser session while logging the steps taken. A launch yields a browser, which
 * yields tabs, and each of these holds shared ownership of the one fake that carries the script,
 * the call log and the live counts. Steps log themselves before consulting the script, so a step
 * that fails still appears in the log. Launching needs the fake to be owned by a shared_ptr
 * already, because it hands out shared ownership of itself.
 */
#include "platform/testing/fake_headless_browser.h"

namespace tesmora::platform::testing {

namespace {

class FakeTab final : public BrowserTab {
 public:
  explicit FakeTab(std::shared_ptr<FakeHeadlessBrowser> owner) : owner_(std::move(owner)) { ++owner_->live_tabs_; }
  ~FakeTab() override {
    // Logged before the count drops, so a test that sees zero live tabs also finds the close in
    // the log.
    owner_->record("close_tab");
    --owner_->live_tabs_;
  }

  Status navigate(std::string_view url) override {
    owner_->record("navigate " + std::string(url));
    if (owner_->fail_navigate) return err(*owner_->fail_navigate);
    return {};
  }
  Status wait_until_navigated() override {
    owner_->record("wait_until_navigated");
    if (owner_->fail_wait) return err(*owner_->fail_wait);
    return {};
  }
  Result<Json> evaluate(std::string_view expression, bool) override {
    owner_->record("evaluate");
    if (owner_->on_evaluate) return owner_->on_evaluate(expression);
    return Json();
  }
  Status set_default_background_color(int, int, int, double) override {
    owner_->record("set_default_background_color");
    return {};
  }
  Status print_to_pdf(const Json& params, const std::function<Status(std::string_view)>& sink) override {
    owner_->record("print_to_pdf");
    // Without a script, printing fails before the sink is touched. With one, the whole result
    // reaches the sink in a single call, and the sink's own status becomes the result.
    if (!owner_->on_print) return err("printing is not scripted");
    auto bytes = TRY(owner_->on_print(params));
    return sink(bytes);
  }

 private:
  std::shared_ptr<FakeHeadlessBrowser> owner_;
};

class FakeBrowser final : public Browser {
 public:
  explicit FakeBrowser(std::shared_ptr<FakeHeadlessBrowser> owner) : owner_(std::move(owner)) {
    ++owner_->live_browsers_;
  }
  ~FakeBrowser() override {
    owner_->record("close_browser");
    --owner_->live_browsers_;
  }
  Result<std::unique_ptr<BrowserTab>> new_tab() override {
    owner_->record("new_tab");
    if (owner_->fail_new_tab) return err(*owner_->fail_new_tab);
    return std::unique_ptr<BrowserTab>(std::make_unique<FakeTab>(owner_));
  }
  int process_id() const override { return 0; }

 private:
  std::shared_ptr<FakeHeadlessBrowser> owner_;
};

}  // namespace

Result<BrowserLaunchOptions> FakeHeadlessBrowser::default_options() const {
  if (fail_options) return err(*fail_options);
  BrowserLaunchOptions options;
  options.executable = "fake-browser";
  return options;
}

Result<std::unique_ptr<Browser>> FakeHeadlessBrowser::launch(BrowserLaunchOptions options) {
  record("launch");
  {
    // The lock covers just this store, since record() takes the same non-recursive mutex itself.
    std::lock_guard lock(mutex_);
    launch_timeout_ = options.timeout;
  }
  // Counted before the failure check, so launches() includes failed attempts while live_browsers()
  // does not.
  ++launches_;
  if (fail_launch) return err(*fail_launch);
  return std::unique_ptr<Browser>(std::make_unique<FakeBrowser>(shared_from_this()));
}

void FakeHeadlessBrowser::record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

std::chrono::milliseconds FakeHeadlessBrowser::launch_timeout() const {
  std::lock_guard lock(mutex_);
  return launch_timeout_;
}

std::vector<std::string> FakeHeadlessBrowser::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace tesmora::platform::testing

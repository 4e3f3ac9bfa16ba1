#pragma once

// A headless browser that runs no browser: each step answers what the test
// scripted, every call is recorded, and the browsers and tabs still alive
// are counted so tests can see that everything was released.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless_browser.h"

namespace tesmora::platform::testing {

class FakeHeadlessBrowser final : public HeadlessBrowser, public std::enable_shared_from_this<FakeHeadlessBrowser> {
 public:
  // Failures to inject, by step; nullopt lets the step succeed.
  std::optional<std::string> fail_options;
  std::optional<std::string> fail_launch;
  std::optional<std::string> fail_new_tab;
  std::optional<std::string> fail_navigate;
  std::optional<std::string> fail_wait;
  // Answers evaluate(); by default every expression evaluates to null.
  std::function<Result<Json>(std::string_view expression)> on_evaluate;
  // Answers print_to_pdf(); by default a failure.
  std::function<Result<std::string>(const Json& params)> on_print;

  Result<BrowserLaunchOptions> default_options() const override;
  Result<std::unique_ptr<Browser>> launch(BrowserLaunchOptions options) override;

  int launches() const { return launches_; }
  int live_browsers() const { return live_browsers_; }
  int live_tabs() const { return live_tabs_; }
  std::vector<std::string> calls() const;            // "launch", "new_tab", "navigate <url>", "evaluate", ...
  std::chrono::milliseconds launch_timeout() const;  // of the last launch

  // Internal to the fake's browsers and tabs.
  void record(std::string call);
  std::atomic<int> live_browsers_{0};
  std::atomic<int> live_tabs_{0};

 private:
  std::atomic<int> launches_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::chrono::milliseconds launch_timeout_{0};
};

}  // namespace tesmora::platform::testing

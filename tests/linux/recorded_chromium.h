#pragma once

// Debian's chromium through the program's own browser layer, with every
// request the browser makes recorded ("served <url>" or "blocked <url>").

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/chromium_devtools.h"

namespace tesmora::exporter::test {

// The real layer, with every request of the browser recorded and its answer
// noted; `executable` replaces the browser's path when set.
class RecordedChromium final : public platform::HeadlessBrowser {
 public:
  Result<platform::BrowserLaunchOptions> default_options() const override {
    auto options = real_->default_options();
    if (options && executable) options->executable = *executable;
    return options;
  }
  Result<std::unique_ptr<platform::Browser>> launch(platform::BrowserLaunchOptions options) override {
    auto serve = options.serve;
    options.serve = [this, serve](const platform::BrowserRequest& r) {
      auto answer = serve(r);
      std::lock_guard lock(mutex_);
      requests.push_back((answer ? "served " : "blocked ") + r.url);
      return answer;
    };
    return real_->launch(std::move(options));
  }
  std::vector<std::string> recorded() {
    std::lock_guard lock(mutex_);
    return requests;
  }

  std::optional<std::filesystem::path> executable;
  std::shared_ptr<platform::HeadlessBrowser> real_ = platform::linux_backend::make_chromium_devtools();

 private:
  std::mutex mutex_;
  std::vector<std::string> requests;
};

}  // namespace tesmora::exporter::test

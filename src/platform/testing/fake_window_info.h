#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "platform/window_info.h"

namespace tesmora::platform::testing {

// Fixed answers, changed by the test.
class FakeWindowInfo final : public WindowInfo {
 public:
  Result<ForegroundWindow> foreground_window() override;
  // The foreground window unless set_user_window gave another one.
  Result<ForegroundWindow> user_window() override;
  Result<std::vector<OwnWindow>> own_windows() override;

  // nullopt: the query fails.
  void set_foreground(std::optional<ForegroundWindow> window);
  void set_own_windows(std::optional<std::vector<OwnWindow>> windows);
  void set_user_window(std::optional<ForegroundWindow> window);

 private:
  std::mutex mutex_;
  std::optional<ForegroundWindow> foreground_ = ForegroundWindow{"Untitled - Editor", "/usr/bin/editor"};
  std::optional<std::vector<OwnWindow>> own_ = std::vector<OwnWindow>{};
  std::optional<ForegroundWindow> user_;
};

}  // namespace tesmora::platform::testing

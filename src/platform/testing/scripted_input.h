#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/input.h"

namespace tesmora::platform::testing {

// An input source fed by the test: listen() delivers pushed events in order
// on its own thread, like the real hook thread.
class ScriptedInput final : public InputSource {
 public:
  Status listen(const Handler& handler) override;
  void stop() override;

  // Makes the next listen() fail with this text.
  void fail_with(std::string message);
  void push(InputEvent event);
  // Blocks until every pushed event has been handled.
  void wait_idle();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<InputEvent> queue_;
  bool busy_ = false;
  bool stopped_ = false;
  std::optional<std::string> failure_;
};

// Short builders for scripted events.
InputEvent key_press(KeyName key, std::optional<std::string> text = std::nullopt);
InputEvent key_release(KeyName key);
InputEvent button_press(MouseButton button);
InputEvent button_release(MouseButton button);
InputEvent pointer_move(double x, double y);

}  // namespace tesmora::platform::testing

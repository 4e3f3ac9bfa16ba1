#pragma once

// Scripted user input for the recorder tests: key taps, clicks and pauses
// of the wall clock, fed to the input hook through the input double.

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/testing/scripted_input.h"
#include "support/recorder_harness.h"

namespace tesmora::recorder::test {

using platform::KeyName;
using platform::MouseButton;

class InputScript {
 public:
  InputScript& move(double x, double y);
  InputScript& click(int x, int y, MouseButton button = MouseButton::Left);
  InputScript& down(KeyName key, std::optional<std::string> text = std::nullopt);
  InputScript& up(KeyName key);
  InputScript& tap(KeyName key, std::optional<std::string> text = std::nullopt);
  // One key tap per character, each producing that character.
  InputScript& type(const std::string& text);
  // The wall clock moves on once every earlier event has been handled.
  InputScript& wait(std::chrono::milliseconds duration);

  // Feeds the script and waits until the hook has handled all of it.
  void play(RecorderHarness& harness) const;

 private:
  std::vector<std::variant<platform::InputEvent, std::chrono::milliseconds>> items_;
};

}  // namespace tesmora::recorder::test

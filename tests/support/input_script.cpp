/*
 * Collects input events and pauses in a list and later feeds them to the harness in that order.
 * The building methods return the script itself so that calls can be chained, and nothing reaches
 * the recorder until play.
 */
#include "support/input_script.h"

#include "util/text.h"

namespace tesmora::recorder::test {

namespace pt = platform::testing;

InputScript& InputScript::move(double x, double y) {
  items_.emplace_back(pt::pointer_move(x, y));
  return *this;
}

InputScript& InputScript::click(int x, int y, MouseButton button) {
  // Button events carry no position, so the pointer has to be moved to the place first.
  move(x, y);
  items_.emplace_back(pt::button_press(button));
  items_.emplace_back(pt::button_release(button));
  return *this;
}

InputScript& InputScript::down(KeyName key, std::optional<std::string> text) {
  items_.emplace_back(pt::key_press(key, std::move(text)));
  return *this;
}

InputScript& InputScript::up(KeyName key) {
  items_.emplace_back(pt::key_release(key));
  return *this;
}

InputScript& InputScript::tap(KeyName key, std::optional<std::string> text) {
  down(key, std::move(text));
  return up(key);
}

InputScript& InputScript::type(const std::string& text) {
  // The text is split by code point, so "é" is one tap. KeyA stands in for each key; the attached
  // text says what was typed.
  for (char32_t c : to_u32(text)) tap(KeyName::KeyA, to_utf8(std::u32string(1, c)));
  return *this;
}

InputScript& InputScript::wait(std::chrono::milliseconds duration) {
  items_.emplace_back(duration);
  return *this;
}

void InputScript::play(RecorderHarness& harness) const {
  for (const auto& item : items_) {
    if (const auto* event = std::get_if<platform::InputEvent>(&item)) {
      harness.input->push(*event);
    } else {
      // Earlier events must be handled before the clock moves, or they would be seen at the later
      // time.
      harness.input->wait_idle();
      harness.clock->advance(std::get<std::chrono::milliseconds>(item));
    }
  }
  harness.input->wait_idle();
}

}  // namespace tesmora::recorder::test

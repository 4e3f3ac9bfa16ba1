/*
 * Plays queued events into a handler; one mutex and one condition variable link the thread in
 * listen() with those that push, stop or wait. The builders at the end set just the fields their
 * event kind uses.
 */
#include "platform/testing/scripted_input.h"

namespace tesmora::platform::testing {

Status ScriptedInput::listen(const Handler& handler) {
  std::unique_lock lock(mutex_);
  if (failure_) return err(*failure_);
  for (;;) {
    changed_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
    // Tested before the queue, so events still queued at a stop are not delivered.
    if (stopped_) return {};
    InputEvent event = std::move(queue_.front());
    queue_.pop_front();
    // Set under the same lock as the pop, so wait_idle() cannot take an empty queue for a handled
    // event.
    busy_ = true;
    // Unlocked so that the handler may itself call push() or stop().
    lock.unlock();
    handler(event);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void ScriptedInput::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

void ScriptedInput::fail_with(std::string message) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(message);
}

void ScriptedInput::push(InputEvent event) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(event));
  changed_.notify_all();
}

void ScriptedInput::wait_idle() {
  std::unique_lock lock(mutex_);
  // A stop also ends the wait, even with events left.
  changed_.wait(lock, [&] { return stopped_ || (queue_.empty() && !busy_); });
}

InputEvent key_press(KeyName key, std::optional<std::string> text) {
  InputEvent e;
  e.kind = InputEventKind::KeyPress;
  e.key = InputKey::named(key);
  e.text = std::move(text);
  return e;
}

InputEvent key_release(KeyName key) {
  InputEvent e;
  e.kind = InputEventKind::KeyRelease;
  e.key = InputKey::named(key);
  return e;
}

InputEvent button_press(MouseButton button) {
  InputEvent e;
  e.kind = InputEventKind::ButtonPress;
  e.button = button;
  return e;
}

InputEvent button_release(MouseButton button) {
  InputEvent e;
  e.kind = InputEventKind::ButtonRelease;
  e.button = button;
  return e;
}

InputEvent pointer_move(double x, double y) {
  InputEvent e;
  e.kind = InputEventKind::PointerMove;
  e.x = x;
  e.y = y;
  return e;
}

}  // namespace tesmora::platform::testing

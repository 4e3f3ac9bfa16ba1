#pragma once

// The input hook: keeps the pointer position and the modifier keys, and
// while a recording runs and is not paused turns raw events into actions.
// A single left click gets its own click task; every other action goes to
// submit_capture. It never touches the database and never waits for a
// capture.

#include <memory>

#include "core/app.h"
#include "core/point.h"
#include "core/recorder_shared.h"
#include "platform/input.h"

namespace tesmora::recorder {

class InputHook {
 public:
  InputHook(core::App& app, std::shared_ptr<RecorderShared> shared);
  // Runs on the hook thread only, one event at a time.
  void on_input_event(const platform::InputEvent& event);

 private:
  void on_pointer_move(double x, double y);
  void on_button_press(platform::MouseButton button);
  void on_left_press(Point point);
  void on_key_press(const platform::InputEvent& event);
  void on_other_key_press(const platform::InputEvent& event);
  void on_key_release(const platform::InputKey& key);
  void on_shortcut(const platform::InputKey& key);
  void append_text(const std::string& text);
  void backspace();
  void flush_typing();
  bool recording() const;
  Point pointer() const;

  core::App& app_;
  std::shared_ptr<RecorderShared> shared_;
};

// Starts the hook thread on the input service for the life of the process
// (detached). When the input cannot be watched the thread writes "Error listening for events: "
// and the reason, and ends; recordings then yield manual steps only. Fails
// with "failed to spawn thread" when no thread can be created. Without an
// input service (the headless driver) no thread is started.
Status spawn_input_hook_thread(core::App& app, std::shared_ptr<RecorderShared> shared);

}  // namespace tesmora::recorder

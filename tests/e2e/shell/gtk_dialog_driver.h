#pragma once

// Drives the program's windows on bare Xvfb as a user's keyboard and mouse
// would, through XTest: finds a window by title (a native GTK dialog, the
// main window), gives it the keyboard focus (no window manager does that
// here), types into it and clicks where things are drawn.

#include <chrono>
#include <optional>
#include <string>

namespace tesmora::e2e {

class GtkDialogDriver {
 public:
  explicit GtkDialogDriver(const std::string& display);
  ~GtkDialogDriver();
  GtkDialogDriver(const GtkDialogDriver&) = delete;
  GtkDialogDriver& operator=(const GtkDialogDriver&) = delete;

  // A mapped top-level window with exactly this title.
  std::optional<unsigned long> shown_window(const std::string& title);
  // Raises the window and gives it the keyboard focus; true once the X
  // server reports the focus inside it.
  bool focus(unsigned long window);
  // Types printable ASCII text, one key press per character, `pause` after
  // each (the pace of a person typing; the X server queues the keys, it
  // does not wait for the program).
  void type(const std::string& text, std::chrono::milliseconds pause = {});
  // Presses one named key ("Home", "Return", "Escape"...), optionally with
  // Control held, `pause` after it.
  void press(const std::string& key_name, bool control = false, std::chrono::milliseconds pause = {});
  // Moves the pointer to the screen position (and clicks the left button,
  // `pause` after the click).
  void move(int x, int y);
  void click(int x, int y, std::chrono::milliseconds pause = {});
  // Turns the mouse wheel where the pointer is, `notches` towards the end
  // (negative: towards the start), `pause` after each.
  void wheel(int notches, std::chrono::milliseconds pause = {});

 private:
  void key(unsigned int keycode, bool shift, bool control);

  void* display_ = nullptr;
};

}  // namespace tesmora::e2e

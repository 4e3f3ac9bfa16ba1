#pragma once

// Drives a native GTK dialog of the program on bare Xvfb: finds its window by
// title, gives it the keyboard focus (no window manager does that here) and
// types into it through XTest, as a user's keyboard would.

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
  // Types printable ASCII text, one key press per character.
  void type(const std::string& text);
  // Presses one named key ("Home", "Return", "Escape"...), optionally with
  // Control held.
  void press(const std::string& key_name, bool control = false);

 private:
  void key(unsigned int keycode, bool shift, bool control);

  void* display_ = nullptr;
};

}  // namespace tesmora::e2e

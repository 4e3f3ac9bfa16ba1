#pragma once

// The test's own view of the X server: which top-level windows a program
// shows, which one has the keyboard focus, and the window manager's part in
// closing a window and handing the focus elsewhere.

#include <sys/types.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "util/rgba_image.h"

namespace tesmora::e2e {

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

struct TopLevel {
  unsigned long id = 0;
  pid_t pid = 0;
  std::string title;
};

// Lookups on an open connection, shared by the tests' X11 helpers; each
// `display` is a Display*, kept opaque so Xlib's macros stay out of the
// tests.

// Opens the display and makes requests about windows that are gone fail
// quietly: windows come and go while a test looks at them, and such a
// failure only means "not there". Throws when the display cannot be opened.
void* open_display(const std::string& name);
std::string window_title(void* display, unsigned long window);
// Mapped top-level windows with the given title, in stacking order.
std::vector<TopLevel> shown_top_levels(void* display, const std::string& title);
// The top-level window that holds the keyboard focus, if any.
std::optional<unsigned long> focused_top_level(void* display);

class X11Desktop {
 public:
  explicit X11Desktop(const std::string& display);
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // Mapped top-level windows with the given title.
  std::vector<TopLevel> shown_windows(const std::string& title);
  // Where a window is on the screen and its size; nullopt when it is gone.
  std::optional<Geometry> geometry(unsigned long window);
  // The top-level window that holds the keyboard focus, if any.
  std::optional<unsigned long> focused_window();
  // Asks a window to close, as a window manager's close button does.
  void request_close(unsigned long window);
  // The class part of a window's WM_CLASS, which desktop entries match.
  std::optional<std::string> window_class(unsigned long window);
  // The screen's pixels in `area` (root coordinates), as the X server
  // holds them; nullopt when the area is not on the screen.
  std::optional<RgbaImage> capture(const Geometry& area);
  // Maps a window of the test's own and gives it the keyboard focus.
  unsigned long take_focus();

 private:
  void* display_ = nullptr;
  unsigned long own_window_ = 0;
};

}  // namespace tesmora::e2e

#pragma once

#include "platform/linux/x11_headers.h"

// Top-level windows of the X server: which one is under a point or has the
// focus, and what its properties say (title, process). Every function works
// on the caller's own Display connection.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tesmora::platform::linux_backend {

// An open connection to $DISPLAY, closed at the end. X errors on it (a
// window that went away between two requests) are ignored instead of ending
// the process; errors on other connections go to the handler that was
// installed before.
class X11Connection {
 public:
  X11Connection();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;
  Display* get() const { return display_; }
  explicit operator bool() const { return display_ != nullptr; }

 private:
  Display* display_;
};

struct TopLevel {
  XWindow frame = 0;   // the child of the root window (a window manager's frame, or the window itself)
  XWindow client = 0;  // the application's window inside it
};

// The client window of a root child: the window itself when it carries
// WM_STATE or no descendant does, else the first descendant that does.
XWindow client_window(Display* display, XWindow frame);
// The mapped top-level window whose area holds the root point.
std::optional<TopLevel> top_level_at(Display* display, int x, int y);
// The same, as if the listed windows (frames or clients) were not mapped.
std::optional<TopLevel> top_level_at(Display* display, int x, int y, const std::vector<XWindow>& leave_out);
// _NET_ACTIVE_WINDOW; else the window with the input focus; else (focus
// follows the pointer) the top-level under the pointer.
std::optional<TopLevel> focused_top_level(Display* display);
// Every child of the root window, bottom to top.
std::vector<TopLevel> top_levels(Display* display);

// _NET_WM_NAME, else WM_NAME; empty when neither is set.
std::string window_title(Display* display, XWindow window);
// _NET_WM_PID; where the window does not carry it (Tk, plain Xlib
// programs), the process of the X client that made the window, as the
// server knows it (a client of this machine).
std::optional<long> window_pid(Display* display, XWindow window);

// A window's rectangle on the screen, border left out.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
std::optional<ScreenRect> window_rect(Display* display, XWindow window);
// _GTK_FRAME_EXTENTS (left, right, top, bottom): the shadows a toolkit draws
// around its client-side frame, inside the window.
std::optional<std::array<long, 4>> frame_extents(Display* display, XWindow window);
// A popup, drop-down or context menu, or another override-redirect window
// (toolkits map their menus so): toolkits may list such a window nowhere in
// their accessibility trees.
bool is_menu_window(Display* display, const TopLevel& top);
// Mapped and not inside an unmapped window; false for a window that is gone.
bool is_viewable(Display* display, XWindow window);
// /proc/<pid>/exe; empty when it cannot be read.
std::string executable_of(long pid);

}  // namespace tesmora::platform::linux_backend

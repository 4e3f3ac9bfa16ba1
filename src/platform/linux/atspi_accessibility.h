#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/accessibility.h"
#include "platform/linux/x11_headers.h"
#include "platform/linux/x11_windows.h"

namespace tesmora::platform::linux_backend {

// The X window a query is about: its process and title, to pick the
// application and its window in the accessibility tree. `known` is false
// only when the X server could not be asked at all.
struct WindowHint {
  bool known = false;
  std::optional<long> pid;
  std::string title;
  // The window is a menu (popup, drop-down, context) or override-redirect:
  // toolkits hang a menu's items under the menu bar or the widget it belongs
  // to rather than under a window of the program's own.
  bool menu = false;
  // The client window's place on the screen, and the shadows its toolkit
  // draws inside it: toolkits that report extents relative to their window
  // are placed by these.
  std::optional<ScreenRect> client;
  std::optional<std::array<long, 4>> frame_extents;
};

// The window for a query at a point: the one on top when the last button
// went down there (press_time_windows.h), else the one on top now.
WindowHint window_hint_at(Display* display, int x, int y);
// The window on top at the point now.
WindowHint window_hint_now(Display* display, int x, int y);
// The window with the keyboard focus.
WindowHint focused_window_hint(Display* display);

// The accessibility tree through AT-SPI2, in this process. libatspi is not
// thread-safe, so every call runs on one thread of its own, each D-Bus call
// with a short time-out; callers wait for their answer. The window a query
// looks in can be given by the caller (the helper process is told it).
class AtspiTree : public Accessibility {
 public:
  virtual Status element_at_point_in(int32_t x, int32_t y, const WindowHint& hint, const Visitor& visit) = 0;
  virtual Status focused_element_in(const WindowHint& hint, const Visitor& visit) = 0;
};

std::shared_ptr<AtspiTree> make_atspi_tree(std::chrono::milliseconds call_timeout = std::chrono::milliseconds(500));

// The same in this process (programs without their own accessible windows:
// the helper, the headless driver, the backend tests).
std::shared_ptr<Accessibility> make_atspi_accessibility(
    std::chrono::milliseconds call_timeout = std::chrono::milliseconds(500));

}  // namespace tesmora::platform::linux_backend

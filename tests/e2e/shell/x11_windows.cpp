#include "e2e/shell/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

#include "e2e/shell/process.h"

namespace tesmora::e2e {
namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

// Windows of the program come and go while the test looks at them; a request
// about one that is gone fails, and that failure only means "not there".
int ignore_error(Display*, XErrorEvent*) { return 0; }

pid_t window_pid(Display* display, ::Window window) {
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 && format == 32) {
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

std::string window_title(Display* display, ::Window window) {
  XTextProperty text{};
  std::string title;
  if (XGetWMName(display, window, &text) && text.value) {
    title.assign(reinterpret_cast<char*>(text.value), text.nitems);
    XFree(text.value);
  }
  return title;
}

// The child of the root window that contains `window`.
::Window top_level_of(Display* display, ::Window window) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  while (window) {
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
  return 0;
}

}  // namespace

X11Desktop::X11Desktop(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (!display_) throw std::runtime_error("cannot open the X display");
  XSetErrorHandler(ignore_error);
}

X11Desktop::~X11Desktop() {
  if (own_window_) XDestroyWindow(as_display(display_), own_window_);
  XCloseDisplay(as_display(display_));
}

std::vector<TopLevel> X11Desktop::shown_windows(const std::string& title) {
  Display* display = as_display(display_);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::vector<TopLevel> out;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    std::string name = window_title(display, children[i]);
    if (name == title) out.push_back({children[i], window_pid(display, children[i]), name});
  }
  if (children) XFree(children);
  return out;
}

std::optional<Geometry> X11Desktop::geometry(unsigned long window) {
  Display* display = as_display(display_);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return std::nullopt;
  return Geometry{x, y, attributes.width, attributes.height};
}

std::optional<unsigned long> X11Desktop::focused_window() {
  Display* display = as_display(display_);
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot) return std::nullopt;
  ::Window top = top_level_of(display, focus);
  if (!top) return std::nullopt;
  return top;
}

void X11Desktop::request_close(unsigned long window) {
  Display* display = as_display(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

unsigned long X11Desktop::take_focus() {
  Display* display = as_display(display_);
  if (!own_window_) {
    own_window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    XStoreName(display, own_window_, "Focus thief");
    XMapRaised(display, own_window_);
    XSync(display, False);
    eventually([&] {
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, own_window_, &attributes);
      return attributes.map_state == IsViewable;
    });
  }
  XSetInputFocus(display, own_window_, RevertToParent, CurrentTime);
  XSync(display, False);
  return own_window_;
}

}  // namespace tesmora::e2e

/*
 * Looks at and acts on the windows of an X server through Xlib, handing out plain values instead
 * of Xlib types. Free functions do the lookups on any open connection; the class owns one
 * connection and passes its title and focus searches on to them. Windows can vanish between two
 * requests, so a failed request is silenced by the handler that open_display installs and shows up
 * only as a zero status, which the callers turn into an empty or skipped result. The window made
 * for taking the focus is created once, reused, and destroyed before the connection closes.
 */
#include "e2e/shell/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

#include "e2e/shell/process.h"

namespace tesmora::e2e {
namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

// Xlib's default handler prints the error and exits the process; with this one the failed call
// simply returns its failure status.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// A result of 0 means that the window does not state its process.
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
    // Xlib hands out 32-bit properties as an array of long, which takes 8 bytes on 64-bit Linux,
    // so the value is read as unsigned long.
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

// The child of the root window that contains `window`.
::Window top_level_of(Display* display, ::Window window) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  // Climbs one parent at a time until the parent is the root. The root itself has no parent, so
  // starting from it ends the loop and gives 0.
  while (window) {
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    // The child list is not used, but Xlib allocates it on each call.
    if (children) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
  return 0;
}

}  // namespace

void* open_display(const std::string& name) {
  Display* display = XOpenDisplay(name.c_str());
  if (!display) throw std::runtime_error("cannot open the X display");
  // The handler is set for the whole process, not just for this connection.
  XSetErrorHandler(ignore_error);
  return display;
}

std::string window_title(void* display, unsigned long window) {
  XTextProperty text{};
  std::string title;
  // A window without a name gives an empty title. The bytes are taken as stored, without
  // converting their encoding.
  if (XGetWMName(as_display(display), window, &text) && text.value) {
    title.assign(reinterpret_cast<char*>(text.value), text.nitems);
    XFree(text.value);
  }
  return title;
}

std::vector<TopLevel> shown_top_levels(void* display, const std::string& title) {
  Display* x = as_display(display);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::vector<TopLevel> out;
  XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    // The window may have gone since the list was made; the call then fails and the window is
    // skipped.
    if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    std::string name = window_title(display, children[i]);
    if (name == title) out.push_back({children[i], window_pid(x, children[i]), name});
  }
  if (children) XFree(children);
  return out;
}

std::optional<unsigned long> focused_top_level(void* display) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(as_display(display), &focus, &revert);
  // Neither value is a window id: None means no focus at all, PointerRoot that it follows the
  // pointer's screen.
  if (focus == None || focus == PointerRoot) return std::nullopt;
  ::Window top = top_level_of(as_display(display), focus);
  if (!top) return std::nullopt;
  return top;
}

X11Desktop::X11Desktop(const std::string& display) : display_(open_display(display)) {}

X11Desktop::~X11Desktop() {
  if (own_window_) XDestroyWindow(as_display(display_), own_window_);
  XCloseDisplay(as_display(display_));
}

std::vector<TopLevel> X11Desktop::shown_windows(const std::string& title) { return shown_top_levels(display_, title); }

std::optional<Geometry> X11Desktop::geometry(unsigned long window) {
  Display* display = as_display(display_);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  // The attributes give a position relative to the parent, which may be a window manager's frame,
  // so the window's own (0, 0) is translated to the root. A borderless window at (4, 28) inside a
  // borderless frame at (100, 50) comes out at (104, 78).
  int x = 0, y = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return std::nullopt;
  return Geometry{x, y, attributes.width, attributes.height};
}

std::optional<std::string> X11Desktop::window_class(unsigned long window) {
  XClassHint hint{};
  if (!XGetClassHint(as_display(display_), window, &hint)) return std::nullopt;
  std::optional<std::string> out = hint.res_class ? std::optional<std::string>(hint.res_class) : std::nullopt;
  // Both strings are allocated by Xlib; the class has been copied into out by now.
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return out;
}

std::optional<RgbaImage> X11Desktop::capture(const Geometry& area) {
  Display* display = as_display(display_);
  // Must come before the casts to unsigned, which would turn -1 into a huge size.
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  RgbaImage pixels(static_cast<uint32_t>(area.width), static_cast<uint32_t>(area.height));
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      // The masks and shifts fit pixels with red in bits 16 to 23, green in 8 to 15 and blue in 0
      // to 7: 0x336699 gives 0x33, 0x66 and 0x99. Alpha is set to opaque.
      const unsigned long p = XGetPixel(image, x, y);
      pixels.set(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                 {static_cast<uint8_t>((p & image->red_mask) >> 16), static_cast<uint8_t>((p & image->green_mask) >> 8),
                  static_cast<uint8_t>(p & image->blue_mask), 255});
    }
  }
  XDestroyImage(image);
  return pixels;
}

std::optional<unsigned long> X11Desktop::focused_window() { return focused_top_level(display_); }

void X11Desktop::request_close(unsigned long window) {
  Display* display = as_display(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. It is a
  // request, and that program decides whether to close.
  XSendEvent(display, window, False, NoEventMask, &event);
  // Without the flush the event could wait in Xlib's buffer until a later call.
  XFlush(display);
}

unsigned long X11Desktop::take_focus() {
  Display* display = as_display(display_);
  if (!own_window_) {
    own_window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    XStoreName(display, own_window_, "Focus thief");
    XMapRaised(display, own_window_);
    XSync(display, False);
    // The server refuses the focus to a window that is not viewable yet, and the error would go
    // unnoticed, so mapping is waited for.
    eventually([&] {
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, own_window_, &attributes);
      return attributes.map_state == IsViewable;
    });
  }
  XSetInputFocus(display, own_window_, RevertToParent, CurrentTime);
  // The round trip makes the server handle the focus request before the id is returned.
  XSync(display, False);
  return own_window_;
}

}  // namespace tesmora::e2e

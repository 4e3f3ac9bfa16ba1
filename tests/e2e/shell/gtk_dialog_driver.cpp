#include "e2e/shell/gtk_dialog_driver.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>

namespace tesmora::e2e {
namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

// Dialog windows come and go while the test looks at them; a request about
// one that is gone only means "not there".
int ignore_error(Display*, XErrorEvent*) { return 0; }

std::string window_title(Display* display, ::Window window) {
  XTextProperty text{};
  std::string title;
  if (XGetWMName(display, window, &text) && text.value) {
    title.assign(reinterpret_cast<char*>(text.value), text.nitems);
    XFree(text.value);
  }
  return title;
}

bool is_inside(Display* display, ::Window window, ::Window top) {
  while (window && window != PointerRoot) {
    if (window == top) return true;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    window = parent;
  }
  return false;
}

}  // namespace

GtkDialogDriver::GtkDialogDriver(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (!display_) throw std::runtime_error("cannot open the X display");
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(as_display(display_), &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(as_display(display_));
    throw std::runtime_error("the X server has no XTEST extension");
  }
  XSetErrorHandler(ignore_error);
}

GtkDialogDriver::~GtkDialogDriver() { XCloseDisplay(as_display(display_)); }

std::optional<unsigned long> GtkDialogDriver::shown_window(const std::string& title) {
  Display* display = as_display(display_);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::optional<unsigned long> found;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    if (window_title(display, children[i]) == title) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

bool GtkDialogDriver::focus(unsigned long window) {
  Display* display = as_display(display_);
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  ::Window focused = 0;
  int revert = 0;
  XGetInputFocus(display, &focused, &revert);
  return is_inside(display, focused, window);
}

void GtkDialogDriver::key(unsigned int keycode, bool shift, bool control) {
  Display* display = as_display(display_);
  const KeyCode shift_key = XKeysymToKeycode(display, XK_Shift_L);
  const KeyCode control_key = XKeysymToKeycode(display, XK_Control_L);
  if (control) XTestFakeKeyEvent(display, control_key, True, CurrentTime);
  if (shift) XTestFakeKeyEvent(display, shift_key, True, CurrentTime);
  XTestFakeKeyEvent(display, keycode, True, CurrentTime);
  XTestFakeKeyEvent(display, keycode, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(display, shift_key, False, CurrentTime);
  if (control) XTestFakeKeyEvent(display, control_key, False, CurrentTime);
  XSync(display, False);
}

void GtkDialogDriver::type(const std::string& text) {
  Display* display = as_display(display_);
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e) throw std::invalid_argument("only printable ASCII can be typed");
    // Printable ASCII keysyms equal their character codes.
    const KeySym symbol = c;
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0) throw std::runtime_error(std::string("no key types '") + static_cast<char>(c) + "'");
    // The keymap's second column is the shifted one.
    const bool shift = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
    key(code, shift, false);
  }
}

void GtkDialogDriver::press(const std::string& key_name, bool control) {
  Display* display = as_display(display_);
  const KeySym symbol = XStringToKeysym(key_name.c_str());
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
  if (code == 0) throw std::invalid_argument("no key named " + key_name);
  key(code, false, control);
}

}  // namespace tesmora::e2e

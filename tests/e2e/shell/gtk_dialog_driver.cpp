/*
 * Sends made-up keyboard and mouse input through the XTEST extension, over one X connection that
 * lives as long as the object. Key events go to whatever holds the focus, so a caller finds a
 * window and focuses it before typing. Characters and key names are both turned into keycodes and
 * sent through one helper that adds the modifiers. Each input call syncs with the server before
 * any pause begins, so the pause counts from delivered events.
 */
#include "e2e/shell/gtk_dialog_driver.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "e2e/shell/x11_windows.h"

namespace tesmora::e2e {
namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

}  // namespace

GtkDialogDriver::GtkDialogDriver(const std::string& display) : display_(open_display(display)) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(as_display(display_), &event_base, &error_base, &major, &minor)) {
    // The destructor does not run when a constructor throws, so the connection is closed here.
    XCloseDisplay(as_display(display_));
    throw std::runtime_error("the X server has no XTEST extension");
  }
}

GtkDialogDriver::~GtkDialogDriver() { XCloseDisplay(as_display(display_)); }

std::optional<unsigned long> GtkDialogDriver::shown_window(const std::string& title) {
  const auto shown = shown_top_levels(display_, title);
  if (shown.empty()) return std::nullopt;
  // If several shown windows share the title, the first one listed is taken.
  return shown.front().id;
}

bool GtkDialogDriver::focus(unsigned long window) {
  Display* display = as_display(display_);
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  // The focus is read back after the sync, so false means it has not landed there and the caller
  // should try again.
  return focused_top_level(display_) == window;
}

void GtkDialogDriver::key(unsigned int keycode, bool shift, bool control) {
  Display* display = as_display(display_);
  const KeyCode shift_key = XKeysymToKeycode(display, XK_Shift_L);
  const KeyCode control_key = XKeysymToKeycode(display, XK_Control_L);
  // Modifiers go down before the key and come up after it. An "A" is sent as Shift down, key down,
  // key up, Shift up; without the releases, later keys would be modified too.
  if (control) XTestFakeKeyEvent(display, control_key, True, CurrentTime);
  if (shift) XTestFakeKeyEvent(display, shift_key, True, CurrentTime);
  XTestFakeKeyEvent(display, keycode, True, CurrentTime);
  XTestFakeKeyEvent(display, keycode, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(display, shift_key, False, CurrentTime);
  if (control) XTestFakeKeyEvent(display, control_key, False, CurrentTime);
  XSync(display, False);
}

void GtkDialogDriver::type(const std::string& text, std::chrono::milliseconds pause) {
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
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
}

void GtkDialogDriver::move(int x, int y) {
  Display* display = as_display(display_);
  // Screen -1 means the one the pointer is already on.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
}

void GtkDialogDriver::click(int x, int y, std::chrono::milliseconds pause) {
  Display* display = as_display(display_);
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  if (pause.count() > 0) std::this_thread::sleep_for(pause);
}

void GtkDialogDriver::wheel(int notches, std::chrono::milliseconds pause) {
  Display* display = as_display(display_);
  // X reports wheel turns as buttons: 4 is up, 5 is down. So -3 clicks button 4 three times, and 0
  // sends nothing.
  const unsigned int button = notches < 0 ? 4 : 5;
  for (int i = 0; i < std::abs(notches); ++i) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
}

void GtkDialogDriver::press(const std::string& key_name, bool control, std::chrono::milliseconds pause) {
  Display* display = as_display(display_);
  const KeySym symbol = XStringToKeysym(key_name.c_str());
  // An unknown name and a key missing from the keymap both end as code 0 and throw.
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
  if (code == 0) throw std::invalid_argument("no key named " + key_name);
  key(code, false, control);
  if (pause.count() > 0) std::this_thread::sleep_for(pause);
}

}  // namespace tesmora::e2e

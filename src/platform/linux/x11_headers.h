#pragma once

// Every X11 header the Linux backends use, in one place: Xlib defines
// macros (Status, Bool) that clash with the core's names, so they are
// included here and the clashing macros removed again. Xlib's Window is
// XWindow here, as platform::Window is the shell's.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/record.h>

namespace tesmora::platform::linux_backend {
// Core event types by value: their macro names are the input events' names.
inline constexpr int kXKeyPress = KeyPress;
inline constexpr int kXKeyRelease = KeyRelease;
inline constexpr int kXButtonPress = ButtonPress;
inline constexpr int kXButtonRelease = ButtonRelease;
inline constexpr int kXMotionNotify = MotionNotify;
}  // namespace tesmora::platform::linux_backend

#undef Status
#undef KeyPress
#undef KeyRelease
#undef ButtonPress
#undef ButtonRelease
#undef MotionNotify

namespace tesmora::platform::linux_backend {
using XWindow = ::Window;
using XScreen = ::Screen;
using XStatus = int;
}  // namespace tesmora::platform::linux_backend

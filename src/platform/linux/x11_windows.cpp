#include "platform/linux/x11_windows.h"

#include <algorithm>
#include "platform/linux/x11_headers.h"

#include <unistd.h>

#include <climits>
#include <mutex>
#include <set>
#include <string>

namespace tesmora::platform::linux_backend {
namespace {

// One property of a window as raw bytes; nullopt when it is not set.
struct Property {
  Atom type = None;
  int format = 0;
  std::string bytes;
  unsigned long items = 0;
};

std::optional<Property> read_property(Display* d, XWindow w, const char* name, Atom type) {
  Atom atom = XInternAtom(d, name, True);
  if (atom == None) return std::nullopt;
  Atom actual = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, atom, 0, 1 << 16, False, type, &actual, &format, &items, &after, &data) != Success)
    return std::nullopt;
  if (actual == None || !data) {
    if (data) XFree(data);
    return std::nullopt;
  }
  Property p;
  p.type = actual;
  p.format = format;
  p.items = items;
  // Xlib hands 32-bit items over as longs.
  const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
  p.bytes.assign(reinterpret_cast<const char*>(data), items * unit);
  XFree(data);
  return p;
}

std::optional<long> first_long(Display* d, XWindow w, const char* name, Atom type) {
  auto p = read_property(d, w, name, type);
  if (!p || p->format != 32 || p->items == 0) return std::nullopt;
  return *reinterpret_cast<const long*>(p->bytes.data());
}

bool has_wm_state(Display* d, XWindow w) { return read_property(d, w, "WM_STATE", AnyPropertyType).has_value(); }

std::optional<XWindow> find_with_wm_state(Display* d, XWindow w, int depth) {
  if (has_wm_state(d, w)) return w;
  if (depth == 0) return std::nullopt;
  XWindow root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<XWindow> found;
  for (unsigned int i = count; i-- > 0 && !found;) found = find_with_wm_state(d, children[i], depth - 1);
  if (children) XFree(children);
  return found;
}

// The child of the root window that holds `w`.
XWindow root_child_of(Display* d, XWindow w) {
  XWindow root = DefaultRootWindow(d);
  for (int guard = 0; guard < 64 && w != root && w != 0; ++guard) {
    XWindow r = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &r, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}

std::optional<TopLevel> top_level_of(Display* d, XWindow w) {
  XWindow frame = root_child_of(d, w);
  if (!frame) return std::nullopt;
  return TopLevel{frame, client_window(d, frame)};
}

}  // namespace

namespace {

std::mutex g_displays_mutex;
// A multiset: a closed connection's address may be reused by a new one
// before the old one is forgotten.
std::multiset<Display*> g_displays;
XErrorHandler g_previous_handler = nullptr;

int ignore_own_errors(Display* display, XErrorEvent* error) {
  {
    std::lock_guard lock(g_displays_mutex);
    if (g_displays.count(display)) return 0;
  }
  return g_previous_handler ? g_previous_handler(display, error) : 0;
}

void track(Display* display) {
  std::lock_guard lock(g_displays_mutex);
  static bool installed = false;
  if (!installed) {
    g_previous_handler = XSetErrorHandler(ignore_own_errors);
    installed = true;
  }
  g_displays.insert(display);
}

void untrack(Display* display) {
  std::lock_guard lock(g_displays_mutex);
  if (auto it = g_displays.find(display); it != g_displays.end()) g_displays.erase(it);
}

}  // namespace

X11Connection::X11Connection() : display_(XOpenDisplay(nullptr)) {
  if (display_) track(display_);
}

X11Connection::~X11Connection() {
  if (!display_) return;
  XCloseDisplay(display_);
  untrack(display_);
}

XWindow client_window(Display* d, XWindow frame) { return find_with_wm_state(d, frame, 4).value_or(frame); }

std::optional<TopLevel> top_level_at(Display* d, int x, int y) {
  XWindow root = DefaultRootWindow(d);
  int rx = 0, ry = 0;
  XWindow child = 0;
  // The topmost mapped child of the root window at the point.
  if (!XTranslateCoordinates(d, root, root, x, y, &rx, &ry, &child) || child == None) return std::nullopt;
  return TopLevel{child, client_window(d, child)};
}

std::optional<TopLevel> top_level_at(Display* d, int x, int y, const std::vector<XWindow>& leave_out) {
  auto is_left_out = [&](XWindow w) { return std::find(leave_out.begin(), leave_out.end(), w) != leave_out.end(); };
  std::vector<TopLevel> stack = top_levels(d);
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (is_left_out(it->frame) || is_left_out(it->client)) continue;
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(d, it->frame, &attrs) || attrs.map_state != IsViewable) continue;
    // Root children sit in root coordinates; the border belongs to the window.
    const long left = attrs.x, top = attrs.y;
    const long right = left + attrs.width + 2L * attrs.border_width;
    const long bottom = top + attrs.height + 2L * attrs.border_width;
    if (x >= left && x < right && y >= top && y < bottom) return *it;
  }
  return std::nullopt;
}

std::optional<TopLevel> focused_top_level(Display* d) {
  XWindow root = DefaultRootWindow(d);
  if (auto active = first_long(d, root, "_NET_ACTIVE_WINDOW", XA_WINDOW); active && *active != 0)
    if (auto top = top_level_of(d, static_cast<XWindow>(*active))) return top;
  XWindow focus = None;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus != None && focus != PointerRoot && focus != root)
    if (auto top = top_level_of(d, focus)) return top;
  XWindow r = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, root, &r, &child, &rx, &ry, &wx, &wy, &mask) || child == None) return std::nullopt;
  return TopLevel{child, client_window(d, child)};
}

std::vector<TopLevel> top_levels(Display* d) {
  XWindow root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::vector<TopLevel> out;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return out;
  for (unsigned int i = 0; i < count; ++i) out.push_back(TopLevel{children[i], client_window(d, children[i])});
  if (children) XFree(children);
  return out;
}

std::string window_title(Display* d, XWindow w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  if (auto name = read_property(d, w, "_NET_WM_NAME", utf8); name && name->format == 8) return name->bytes;
  if (auto name = read_property(d, w, "WM_NAME", AnyPropertyType); name && name->format == 8) return name->bytes;
  return "";
}

namespace {

// The process of the X client that made the window, as the server knows it.
std::optional<long> client_pid(Display* d, XWindow w) {
  int event_base = 0, error_base = 0;
  if (!XResQueryExtension(d, &event_base, &error_base)) return std::nullopt;
  XResClientIdSpec spec{w, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(d, 1, &spec, &count, &ids) != Success) return std::nullopt;
  std::optional<long> pid;
  for (long i = 0; i < count && !pid; ++i)
    if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID) {
      const pid_t got = XResGetClientPid(&ids[i]);
      if (got > 0) pid = got;
    }
  XResClientIdsDestroy(count, ids);
  return pid;
}

}  // namespace

std::optional<long> window_pid(Display* d, XWindow w) {
  if (auto pid = first_long(d, w, "_NET_WM_PID", XA_CARDINAL)) return pid;
  // A window that is gone names no process: its id may be another client's by now.
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(d, w, &attrs)) return std::nullopt;
  std::optional<long> pid = client_pid(d, w);
  // A window of the window manager's own (the frame of a window that has
  // just ended) belongs to no program the user works in.
  if (pid) {
    auto check = first_long(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check && *check != 0 && client_pid(d, static_cast<XWindow>(*check)) == pid) return std::nullopt;
  }
  return pid;
}

std::optional<ScreenRect> window_rect(Display* d, XWindow w) {
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(d, w, &attrs)) return std::nullopt;
  int x = 0, y = 0;
  XWindow child = 0;
  if (!XTranslateCoordinates(d, w, attrs.root, 0, 0, &x, &y, &child)) return std::nullopt;
  return ScreenRect{x, y, attrs.width, attrs.height};
}

std::optional<std::array<long, 4>> frame_extents(Display* d, XWindow w) {
  auto p = read_property(d, w, "_GTK_FRAME_EXTENTS", XA_CARDINAL);
  if (!p || p->format != 32 || p->items != 4) return std::nullopt;
  const auto* values = reinterpret_cast<const long*>(p->bytes.data());
  return std::array<long, 4>{values[0], values[1], values[2], values[3]};
}

bool is_menu_window(Display* d, const TopLevel& top) {
  XWindowAttributes attrs{};
  if (XGetWindowAttributes(d, top.frame, &attrs) && attrs.override_redirect) return true;
  auto types = read_property(d, top.client, "_NET_WM_WINDOW_TYPE", XA_ATOM);
  if (!types || types->format != 32) return false;
  const auto* atoms = reinterpret_cast<const long*>(types->bytes.data());
  for (unsigned long i = 0; i < types->items; ++i) {
    char* name = XGetAtomName(d, static_cast<Atom>(atoms[i]));
    if (!name) continue;
    const std::string type = name;
    XFree(name);
    for (const char* menu : {"_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                             "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_COMBO"})
      if (type == menu) return true;
  }
  return false;
}

bool is_viewable(Display* d, XWindow w) {
  XWindowAttributes attrs{};
  return XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable;
}

std::string executable_of(long pid) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t n = readlink(link.c_str(), buffer, sizeof(buffer));
  if (n <= 0) return "";
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace tesmora::platform::linux_backend

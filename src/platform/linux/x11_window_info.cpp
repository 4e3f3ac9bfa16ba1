#include "platform/linux/x11_window_info.h"
#include "platform/linux/x11_headers.h"

#include <unistd.h>

#include <mutex>

#include "platform/linux/press_time_windows.h"
#include "platform/linux/x11_windows.h"
#include "util/text.h"

namespace tesmora::platform::linux_backend {
namespace {

class X11WindowInfo final : public WindowInfo {
 public:
  Result<ForegroundWindow> foreground_window() override {
    std::lock_guard lock(mutex_);
    Display* d = TRY(display());
    auto top = focused_top_level(d);
    if (!top) return err("no window has the focus");
    return describe(d, *top);
  }

  Result<ForegroundWindow> user_window() override {
    std::lock_guard lock(mutex_);
    Display* d = TRY(display());
    const long self = static_cast<long>(getpid());
    auto top = focused_top_level(d);
    if (top && window_pid(d, top->client) != self) return describe(d, *top);
    // Top to bottom: the first visible, managed window of another program.
    std::vector<TopLevel> stack = top_levels(d);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      XWindowAttributes attrs{};
      if (!XGetWindowAttributes(d, it->frame, &attrs) || attrs.map_state != IsViewable || attrs.override_redirect)
        continue;
      if (window_pid(d, it->client) == self || window_title(d, it->client).empty()) continue;
      return describe(d, *it);
    }
    return err("no window of another program is shown");
  }

  Result<ForegroundWindow> window_at_press(int32_t x, int32_t y) override {
    ForegroundWindow fg;
    if (auto pressed = press_time_windows().process_at_press(x, y)) {
      fg.title = to_utf8(to_u32(pressed->title));
      fg.executable_path = pressed->executable_path;
    } else if (press_time_windows().server_time_at_press(x, y)) {
      // What lies there now came after the click (its window ended).
      return err("the window pressed names no process");
    } else {
      std::lock_guard lock(mutex_);
      Display* d = TRY(display());
      auto top = top_level_at(d, x, y);
      if (!top) return err("no window under the point");
      fg = describe(d, *top);
    }
    if (fg.executable_path.empty()) return err("the window under the point names no process");
    return fg;
  }

  Result<std::vector<OwnWindow>> own_windows() override {
    std::lock_guard lock(mutex_);
    Display* d = TRY(display());
    const long self = static_cast<long>(getpid());
    std::vector<OwnWindow> out;
    for (const auto& top : top_levels(d)) {
      if (window_pid(d, top.client) != self) continue;
      XWindowAttributes attrs;
      if (!XGetWindowAttributes(d, top.frame, &attrs)) continue;
      out.push_back(OwnWindow{attrs.map_state == IsViewable, attrs.x, attrs.y, attrs.width + 2 * attrs.border_width,
                              attrs.height + 2 * attrs.border_width});
    }
    return out;
  }

 private:
  Result<Display*> display() {
    if (!connection_) connection_ = std::make_unique<X11Connection>();
    if (!*connection_) {
      connection_.reset();
      return err("cannot open the X display");
    }
    return connection_->get();
  }

  static ForegroundWindow describe(Display* d, const TopLevel& top) {
    ForegroundWindow fg;
    // Titles are the client's bytes; what is stored stays valid UTF-8.
    fg.title = to_utf8(to_u32(window_title(d, top.client)));
    if (auto pid = window_pid(d, top.client)) fg.executable_path = executable_of(*pid);
    return fg;
  }

  std::mutex mutex_;
  std::unique_ptr<X11Connection> connection_;
};

}  // namespace

std::shared_ptr<WindowInfo> make_x11_window_info() { return std::make_shared<X11WindowInfo>(); }

}  // namespace tesmora::platform::linux_backend

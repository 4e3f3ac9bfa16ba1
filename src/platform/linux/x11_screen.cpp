#include "platform/linux/x11_screen.h"
#include "platform/linux/x11_headers.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/linux/capture_exclusion.h"
#include "platform/linux/press_time_windows.h"
#include "platform/linux/rest_looks.h"
#include "platform/linux/x11_image.h"
#include "platform/linux/x11_windows.h"

namespace tesmora::platform::linux_backend {
namespace {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

class X11Screen final : public Screen {
 public:
  X11Screen() {
    listener_ = rest_looks().add([this](int x, int y, uint64_t changes) { look_at_rest(x, y, changes); });
  }
  ~X11Screen() override {
    rest_looks().remove(listener_);
    release_shm();
  }

  Result<std::vector<MonitorInfo>> list_monitors() override {
    std::lock_guard lock(mutex_);
    Display* d = TRY(display());
    std::vector<MonitorInfo> out;
    int event_base = 0, error_base = 0, count = 0;
    if (XRRQueryExtension(d, &event_base, &error_base)) {
      XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
      for (int i = 0; monitors && i < count; ++i) {
        char* name = XGetAtomName(d, monitors[i].name);
        out.push_back(
            MonitorInfo{name ? name : "", monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height, 1.0});
        if (name) XFree(name);
      }
      if (monitors) XRRFreeMonitors(monitors);
    }
    // Without RandR the screen is one monitor.
    if (out.empty())
      out.push_back(
          MonitorInfo{"screen", 0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)), 1.0});
    return out;
  }

  Result<RgbaImage> capture_monitor(const MonitorInfo& monitor) override {
    std::lock_guard lock(mutex_);
    Display* d = TRY(display());
    Rect rect = TRY(clip_to_screen(d, monitor));
    RgbaImage image = TRY(grab(d, rect));
    exclusion_.repaint(d, rect.x, rect.y, image);
    return image;
  }

  // The frame kept while the pointer rested stands in for a capture after
  // the press only when the window on top at the press has left the screen
  // by the time of that capture (asked after it, on the same connection),
  // and nothing changed between the rest and the press.
  Result<RgbaImage> capture_monitor_at_press(const MonitorInfo& monitor, int32_t x, int32_t y) override {
    RgbaImage image = TRY(capture_monitor(monitor));
    std::lock_guard lock(mutex_);
    Display* d = TRY(display());
    const RestFrame* rest = rest_.find(x, y, press_time_windows().changes_at_press(x, y));
    if (!rest || !same_place(rest->monitor, monitor)) return image;
    if (!press_time_windows().top_gone_since_press(d, x, y)) return image;
    return rest->image;
  }

  void follow_pointer(bool on) override {
    rest_looks().follow(listener_, on);
    if (!on) {
      std::lock_guard lock(mutex_);
      rest_.clear();
    }
  }

  Status exclude_from_capture(std::string_view window_title) override {
    std::lock_guard lock(mutex_);
    Display* d = TRY(display());
    return exclusion_.exclude(d, std::string(window_title));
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

  static bool same_place(const MonitorInfo& a, const MonitorInfo& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }

  // On the rest looks' thread: the monitor under the resting pointer.
  void look_at_rest(int x, int y, uint64_t changes) {
    auto monitors = list_monitors();
    if (!monitors) return;
    for (const auto& m : *monitors) {
      if (x < m.x || y < m.y || x >= m.x + m.width || y >= m.y + m.height) continue;
      auto image = capture_monitor(m);
      std::lock_guard lock(mutex_);
      if (image)
        rest_.keep(RestLook<RestFrame>{x, y, changes, RestFrame{m, std::move(*image)}},
                   press_time_windows().changes_at_last_press());
      return;
    }
  }

  static Result<Rect> clip_to_screen(Display* d, const MonitorInfo& m) {
    const int sw = DisplayWidth(d, DefaultScreen(d));
    const int sh = DisplayHeight(d, DefaultScreen(d));
    Rect r;
    r.x = std::max(0, m.x);
    r.y = std::max(0, m.y);
    r.width = std::min(sw, m.x + m.width) - r.x;
    r.height = std::min(sh, m.y + m.height) - r.y;
    if (r.width <= 0 || r.height <= 0) return err("the monitor lies outside the screen");
    return r;
  }

  Result<RgbaImage> grab(Display* d, const Rect& r) {
    if (use_shm(d, r)) {
      if (XShmGetImage(d, DefaultRootWindow(d), shm_image_, r.x, r.y, AllPlanes)) return convert(*shm_image_, r);
      // A failed shared-memory read falls back to the plain request for good.
      release_shm();
      shm_broken_ = true;
    }
    XImage* image = XGetImage(d, DefaultRootWindow(d), r.x, r.y, static_cast<unsigned>(r.width),
                              static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
    if (!image) return err("XGetImage failed");
    RgbaImage out = convert(*image, r);
    XDestroyImage(image);
    return out;
  }

  static RgbaImage convert(const XImage& image, const Rect& r) {
    RgbaImage out(static_cast<uint32_t>(r.width), static_cast<uint32_t>(r.height));
    copy_ximage(image, out, 0, 0);
    return out;
  }

  // A shared-memory image of the rectangle's size, kept for the next capture
  // of the same monitor.
  bool use_shm(Display* d, const Rect& r) {
    if (shm_broken_ || !XShmQueryExtension(d)) return false;
    if (shm_image_ && shm_image_->width == r.width && shm_image_->height == r.height) return true;
    release_shm();
    XScreen* screen = DefaultScreenOfDisplay(d);
    shm_image_ =
        XShmCreateImage(d, DefaultVisualOfScreen(screen), static_cast<unsigned>(DefaultDepthOfScreen(screen)), ZPixmap,
                        nullptr, &shm_info_, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
    if (!shm_image_) return fail_shm();
    shm_info_.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(shm_image_->bytes_per_line) * shm_image_->height, IPC_CREAT | 0600);
    if (shm_info_.shmid < 0) return fail_shm();
    shm_info_.shmaddr = shm_image_->data = static_cast<char*>(shmat(shm_info_.shmid, nullptr, 0));
    shm_info_.readOnly = False;
    if (shm_info_.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(d, &shm_info_)) return fail_shm();
    XSync(d, False);
    attached_ = true;
    // Marked for removal now: the segment goes away with its last user, even
    // if the process ends abruptly.
    shmctl(shm_info_.shmid, IPC_RMID, nullptr);
    return true;
  }

  bool fail_shm() {
    release_shm();
    shm_broken_ = true;
    return false;
  }

  void release_shm() {
    if (attached_ && connection_ && *connection_) XShmDetach(connection_->get(), &shm_info_);
    attached_ = false;
    if (shm_image_) {
      if (shm_info_.shmaddr && shm_info_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm_info_.shmaddr);
      if (shm_info_.shmid >= 0) shmctl(shm_info_.shmid, IPC_RMID, nullptr);
      shm_image_->data = nullptr;
      XDestroyImage(shm_image_);
      shm_image_ = nullptr;
    }
    shm_info_ = XShmSegmentInfo{};
    shm_info_.shmid = -1;
  }

  struct RestFrame {
    MonitorInfo monitor;
    RgbaImage image;
  };

  std::mutex mutex_;
  int listener_ = 0;
  KeptLooks<RestFrame> rest_;
  std::unique_ptr<X11Connection> connection_;
  XImage* shm_image_ = nullptr;
  XShmSegmentInfo shm_info_{0, -1, nullptr, False};
  bool attached_ = false;
  bool shm_broken_ = false;
  CaptureExclusion exclusion_;
};

}  // namespace

std::shared_ptr<Screen> make_x11_screen() { return std::make_shared<X11Screen>(); }

}  // namespace tesmora::platform::linux_backend

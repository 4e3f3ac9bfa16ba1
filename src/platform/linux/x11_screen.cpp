#include "platform/linux/x11_screen.h"
#include "platform/linux/x11_headers.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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

// Frames of the monitor under a resting pointer, each with the X server's
// time of the newest change of the screen it shows. A press on that point
// with nothing moved since is captured from the newest frame that shows no
// change made at or after the press: a tap reaches the program before any
// capture after it, which would show what the program did about the click
// (a drop-down's open list, a tab's new page). While the pointer rests,
// every change of the screen (told by the DAMAGE extension, in the server's
// order with the frames taken on the same connection) is taken in again, so
// the frame stays what the user sees when the button goes down.
class RestFrames {
 public:
  RestFrames() = default;
  ~RestFrames() { follow(false); }

  void follow(bool on) {
    std::unique_lock lock(mutex_);
    if (on == running_) return;
    if (on) {
      stopping_ = false;
      running_ = true;
      wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      thread_ = std::thread([this] { run(); });
      return;
    }
    stopping_ = true;
    poke();
    std::thread ending = std::move(thread_);
    lock.unlock();
    if (ending.joinable()) ending.join();
    lock.lock();
    running_ = false;
    if (wake_ >= 0) close(wake_);
    wake_ = -1;
    frames_.clear();
    rest_.reset();
  }

  // On the rest looks' thread: takes a frame of the monitor at the point and
  // returns once it is kept (or could not be taken).
  void look(int x, int y, uint64_t changes, const MonitorInfo& monitor) {
    std::unique_lock lock(mutex_);
    if (!running_) return;
    rest_ = Rest{x, y, changes, monitor, std::chrono::steady_clock::now()};
    const uint64_t wanted = ++requests_;
    poke();
    taken_.wait(lock, [&] { return !running_ || stopping_ || served_ >= wanted; });
  }

  // The newest frame of a press at the point made `press_time` (server
  // time), with `changes` counted at the press, that shows no change made
  // at or after it.
  std::optional<RgbaImage> at_press(const MonitorInfo& monitor, int x, int y, uint64_t changes,
                                    unsigned long press_time) {
    std::lock_guard lock(mutex_);
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
      if (it->x != x || it->y != y || it->changes != changes || !same_place(it->monitor, monitor)) continue;
      if (it->newest_change && !before(*it->newest_change, press_time)) continue;
      return it->image;
    }
    return std::nullopt;
  }

  static bool same_place(const MonitorInfo& a, const MonitorInfo& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }

 private:
  struct Rest {
    int x = 0, y = 0;
    uint64_t changes = 0;
    MonitorInfo monitor;
    std::chrono::steady_clock::time_point since;
  };
  struct Frame {
    int x = 0, y = 0;
    uint64_t changes = 0;
    MonitorInfo monitor;
    std::optional<unsigned long> newest_change;
    RgbaImage image;
  };

  // Server times are milliseconds that wrap at 32 bits.
  static bool before(unsigned long a, unsigned long b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) < 0;
  }

  void poke() {
    uint64_t one = 1;
    if (wake_ >= 0) (void)!write(wake_, &one, sizeof(one));
  }

  void run() {
    X11Connection x11;
    Display* d = x11.get();
    int damage_event = 0, damage_error = 0;
    Damage damage = 0;
    if (d && XDamageQueryExtension(d, &damage_event, &damage_error)) {
      damage = XDamageCreate(d, DefaultRootWindow(d), XDamageReportRawRectangles);
      XSync(d, False);
    }
    std::optional<unsigned long> newest_change;
    bool changed_since_frame = false;
    std::optional<std::chrono::steady_clock::time_point> refresh_at, last_frame;
    // Reads the changes told so far. With `frame_request` (the sequence
    // number of a frame's request, just answered), those the server made
    // before it are in that frame and give `in_frame` its newest; those it
    // made after (events carry the number of the last request the server
    // had handled), though read with the reply, are changes since.
    auto read_events = [&](std::optional<unsigned long> frame_request, std::optional<unsigned long>* in_frame) {
      while (d && XEventsQueued(d, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (!damage || event.type != damage_event + XDamageNotify) continue;
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        if (!newest_change || before(*newest_change, notify.timestamp)) newest_change = notify.timestamp;
        if (frame_request && notify.serial < *frame_request) {
          if (!*in_frame || before(**in_frame, notify.timestamp)) *in_frame = notify.timestamp;
        } else {
          changed_since_frame = true;
        }
      }
      if (damage) XDamageSubtract(d, damage, None, None);
    };
    for (;;) {
      std::optional<Rest> rest;
      bool requested = false;
      uint64_t request = 0;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        request = requests_;
        requested = requests_ != served_;
        rest = rest_;
      }
      const auto now = std::chrono::steady_clock::now();
      const bool resting = rest && rest_looks().changes() == rest->changes && now - rest->since < kRefreshFor;
      if (!resting) refresh_at.reset();
      if (requested || (resting && refresh_at && now >= *refresh_at)) {
        refresh_at.reset();
        std::optional<RgbaImage> image;
        const unsigned long frame_request = d ? NextRequest(d) : 0;
        if (d && rest) image = grab(d, rest->monitor);
        // What the frame shows: every change told before it, and those the
        // server made before its request.
        std::optional<unsigned long> in_frame = newest_change;
        changed_since_frame = false;
        read_events(frame_request, &in_frame);
        last_frame = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        if (image && rest) {
          frames_.push_back(Frame{rest->x, rest->y, rest->changes, rest->monitor, in_frame, std::move(*image)});
          if (frames_.size() > kFramesKept) frames_.erase(frames_.begin());
        }
        if (requested) served_ = request;
        taken_.notify_all();
        continue;
      }
      if (resting && changed_since_frame && !refresh_at) {
        const auto settle = now + kSettle;
        refresh_at = last_frame ? std::max(settle, *last_frame + kMinGap) : settle;
      }
      int timeout = -1;
      if (refresh_at)
        timeout = static_cast<int>(
            std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(*refresh_at - now).count()) + 1);
      else if (rest && rest_looks().changes() == rest->changes && now - rest->since < kRefreshFor)
        timeout = 100;
      pollfd fds[2] = {{wake_, POLLIN, 0}, {d ? ConnectionNumber(d) : -1, POLLIN, 0}};
      if (poll(fds, d ? 2 : 1, timeout) < 0 && errno != EINTR) break;
      if (fds[0].revents & POLLIN) {
        uint64_t value = 0;
        (void)!read(wake_, &value, sizeof(value));
      }
      read_events(std::nullopt, nullptr);
    }
    if (damage) XDamageDestroy(d, damage);
    if (d) XSync(d, False);
  }

  static std::optional<RgbaImage> grab(Display* d, const MonitorInfo& m) {
    const int sw = DisplayWidth(d, DefaultScreen(d));
    const int sh = DisplayHeight(d, DefaultScreen(d));
    const int x = std::max(0, m.x), y = std::max(0, m.y);
    const int w = std::min(sw, m.x + m.width) - x, h = std::min(sh, m.y + m.height) - y;
    if (w <= 0 || h <= 0) return std::nullopt;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    RgbaImage out(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    copy_ximage(*image, out, 0, 0);
    XDestroyImage(image);
    return out;
  }

  // A frame is taken again this long after a change, at most every
  // kMinGap, for kRefreshFor after the pointer came to rest.
  static constexpr std::chrono::milliseconds kSettle{15};
  static constexpr std::chrono::milliseconds kMinGap{40};
  static constexpr std::chrono::seconds kRefreshFor{30};
  static constexpr std::size_t kFramesKept = 3;

  std::mutex mutex_;
  std::condition_variable taken_;
  bool running_ = false;
  bool stopping_ = false;
  int wake_ = -1;
  uint64_t requests_ = 0, served_ = 0;
  std::optional<Rest> rest_;
  std::vector<Frame> frames_;
  std::thread thread_;
};

class X11Screen final : public Screen {
 public:
  X11Screen() {
    listener_ = rest_looks().add([this](int x, int y, uint64_t changes) { look_at_rest(x, y, changes); });
  }
  ~X11Screen() override {
    rest_looks().remove(listener_);
    frames_.follow(false);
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

  // A press where the pointer rested, with nothing moved since, is captured
  // from the frame kept while it rested; any other after the press.
  Result<RgbaImage> capture_monitor_at_press(const MonitorInfo& monitor, int32_t x, int32_t y) override {
    const auto changes = press_time_windows().changes_at_press(x, y);
    const auto pressed = press_time_windows().server_time_at_press(x, y);
    if (changes && pressed) {
      if (auto frame = frames_.at_press(monitor, x, y, *changes, *pressed)) {
        std::lock_guard lock(mutex_);
        Display* d = TRY(display());
        exclusion_.repaint(d, std::max(0, monitor.x), std::max(0, monitor.y), *frame);
        return std::move(*frame);
      }
    }
    return capture_monitor(monitor);
  }

  void follow_pointer(bool on) override {
    frames_.follow(on);
    rest_looks().follow(listener_, on);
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

  // On the rest looks' thread: the monitor under the resting pointer.
  void look_at_rest(int x, int y, uint64_t changes) {
    {
      // The window the rest is over, for a press that ends it at once.
      std::lock_guard lock(mutex_);
      if (auto d = display()) press_time_windows().rested(*d, x, y, changes);
    }
    auto monitors = list_monitors();
    if (!monitors) return;
    for (const auto& m : *monitors) {
      if (x < m.x || y < m.y || x >= m.x + m.width || y >= m.y + m.height) continue;
      frames_.look(x, y, changes, m);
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

  std::mutex mutex_;
  int listener_ = 0;
  RestFrames frames_;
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

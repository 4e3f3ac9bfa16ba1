/*
 * Repaints the spot that a window of this process covers in a finished screenshot, using the
 * off-screen pixels of the windows beneath it. exclude() has to succeed first: it redirects the
 * root's children into pixmaps and stores the title that repaint() matches. repaint() blackens the
 * matching window's area inside the capture, then paints the lower windows over it in stacking
 * order. Areas stay in root coordinates until pixels are written, when the capture's origin is
 * subtracted.
 */
#include "platform/linux/capture_exclusion.h"
#include "platform/linux/x11_headers.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/linux/x11_image.h"
#include "platform/linux/x11_windows.h"

namespace tesmora::platform::linux_backend {
namespace {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// Areas that do not meet give a zero or negative size, which empty() catches: x 0 to 100 against x
// 150 to 200 gives x 150 and width -50.
Area intersect(const Area& a, const Area& b) {
  Area r;
  r.x = std::max(a.x, b.x);
  r.y = std::max(a.y, b.y);
  r.width = std::min(a.x + a.width, b.x + b.width) - r.x;
  r.height = std::min(a.y + a.height, b.y + b.height) - r.y;
  return r;
}

// The frame's outer area, when it is a mapped window that shows pixels.
std::optional<std::pair<Area, Visual*>> shown_area(Display* d, XWindow frame) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(d, frame, &attrs) || attrs.map_state != IsViewable || attrs.c_class != InputOutput)
    return std::nullopt;
  // X reports the outer corner's position but a size without the border, so the border is added
  // twice: 100 wide with a border of 2 gives 104.
  return std::make_pair(
      Area{attrs.x, attrs.y, attrs.width + 2 * attrs.border_width, attrs.height + 2 * attrs.border_width},
      attrs.visual);
}

// Paints the part `area` of the window from its off-screen pixmap.
void paint_from_pixmap(Display* d, XWindow frame, const Area& window, Visual* visual, const Area& area,
                       const Area& capture, RgbaImage& image) {
  // The pixmap includes the border, so offsets into it count from the outer corner.
  Pixmap pixmap = XCompositeNameWindowPixmap(d, frame);
  XImage* part = XGetImage(d, pixmap, area.x - window.x, area.y - window.y, static_cast<unsigned>(area.width),
                           static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (part) {
    // A pixmap has no visual, so an image read from it lacks colour masks; the window's own are
    // filled in for copy_ximage.
    part->red_mask = visual->red_mask;
    part->green_mask = visual->green_mask;
    part->blue_mask = visual->blue_mask;
    copy_ximage(*part, image, area.x - capture.x, area.y - capture.y);
    XDestroyImage(part);
  }
  XFreePixmap(d, pixmap);
}

void fill_black(RgbaImage& image, const Area& area, const Area& capture) {
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x) {
      uint8_t* p = image.pixel(static_cast<uint32_t>(x - capture.x), static_cast<uint32_t>(y - capture.y));
      p[0] = p[1] = p[2] = 0;
      p[3] = 255;
    }
}

}  // namespace

Status CaptureExclusion::exclude(Display* d, std::string title) {
  int event_base = 0, error_base = 0, major = 0, minor = 2;
  // Naming a window's pixmap, as the repaint does, needs Composite 0.2.
  if (!XCompositeQueryExtension(d, &event_base, &error_base) || !XCompositeQueryVersion(d, &major, &minor) ||
      (major == 0 && minor < 2))
    return err("the X server has no Composite extension to keep the widget out of screenshots");
  if (!redirected_) {
    // Automatic redirection: the server keeps every top-level window's
    // pixels off screen and still shows them itself, so the screen looks
    // the same and the pixels under the widget stay readable.
    XCompositeRedirectSubwindows(d, DefaultRootWindow(d), CompositeRedirectAutomatic);
    XSync(d, False);
    redirected_ = true;
  }
  title_ = std::move(title);
  return {};
}

void CaptureExclusion::repaint(Display* d, int x, int y, RgbaImage& image) {
  if (!redirected_ || title_.empty()) return;
  const Area capture{x, y, static_cast<int>(image.width), static_cast<int>(image.height)};
  const long self = static_cast<long>(getpid());
  const std::vector<TopLevel> tops = top_levels(d);  // bottom to top
  for (std::size_t i = 0; i < tops.size(); ++i) {
    if (window_pid(d, tops[i].client) != self || window_title(d, tops[i].client) != title_) continue;
    auto own = shown_area(d, tops[i].frame);
    if (!own) continue;
    const Area hole = intersect(own->first, capture);
    if (hole.empty()) continue;
    // What no window below covers is the bare root: black.
    fill_black(image, hole, capture);
    // Bottom to top, so that where two lower windows overlap, the higher one's pixels remain.
    for (std::size_t j = 0; j < i; ++j) {
      auto below = shown_area(d, tops[j].frame);
      if (!below) continue;
      const Area part = intersect(below->first, hole);
      if (!part.empty()) paint_from_pixmap(d, tops[j].frame, below->first, below->second, part, capture, image);
    }
  }
}

}  // namespace tesmora::platform::linux_backend

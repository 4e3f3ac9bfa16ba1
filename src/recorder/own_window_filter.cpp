/*
 * Decides whether an action hit this program itself, either by the rectangles of its windows or by
 * the foreground window's title and path.
 */
#include "recorder/own_window_filter.h"

#include <cstdint>
#include <string>

#include "util/unicode_case.h"

namespace tesmora::recorder {
namespace {

bool inside(const platform::OwnWindow& w, Point p) {
  return w.x <= p.x && int64_t{p.x} < int64_t{w.x} + w.width && w.y <= p.y && int64_t{p.y} < int64_t{w.y} + w.height;
}

bool point_in_own_window(platform::WindowInfo& windows, Point point) {
  auto list = windows.own_windows();
  // A failed query counts as "not ours", as it does in foreground_is_own.
  if (!list) return false;
  for (const auto& w : *list)
    if (w.visible && inside(w, point)) return true;
  return false;
}

bool foreground_is_own(platform::WindowInfo& windows) {
  auto fg = windows.foreground_window();
  if (!fg) return false;
  std::string title = to_lower_unicode(fg->title);
  std::string path = to_lower_unicode(fg->executable_path);
  // The short name must be the whole title, so a window called "tesmora notes" does not match by
  // title; the path may contain it anywhere.
  return title == "tesmora" || title.find("tesmora recorder") != std::string::npos ||
         path.find("tesmora") != std::string::npos || path.find(kDevelopmentBuildMarker) != std::string::npos;
}

}  // namespace

bool is_click_on_own_app(platform::WindowInfo& windows, Point point, bool by_windows) {
  return by_windows ? point_in_own_window(windows, point) : foreground_is_own(windows);
}

}  // namespace tesmora::recorder

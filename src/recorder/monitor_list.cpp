/*
 * Finds the monitor for a point from a stored list and asks the screen service again only when
 * that list gives no answer.
 */
#include "recorder/monitor_list.h"

#include <cstdint>

namespace tesmora::recorder {
namespace {

std::optional<platform::MonitorInfo> first_holding(const std::vector<platform::MonitorInfo>& monitors, Point point) {
  for (const auto& m : monitors)
    if (monitor_holds(m, point)) return m;
  return std::nullopt;
}

}  // namespace

// Left and top edges belong to the monitor, right and bottom do not: at x 0 and width 1920 it
// holds 1919 but not 1920.
bool monitor_holds(const platform::MonitorInfo& m, Point p) {
  // 64-bit sums, so a monitor at the edge of the 32-bit range cannot wrap.
  return m.x <= p.x && int64_t{p.x} < int64_t{m.x} + m.width && m.y <= p.y && int64_t{p.y} < int64_t{m.y} + m.height;
}

std::optional<platform::MonitorInfo> monitor_for_point(MonitorList& list, platform::Screen& screen, Point point) {
  if (auto guard = lock_state(list); guard.ok())
    if (auto hit = first_holding(**guard, point)) return hit;
  // The lock is already released here, so a slow listing blocks no other user.
  auto fresh = screen.list_monitors();
  if (!fresh) return std::nullopt;
  {
    auto guard = lock_state(list);
    if (!guard.ok()) return std::nullopt;
    **guard = *fresh;
  }
  if (auto hit = first_holding(*fresh, point)) return hit;
  if (fresh->empty()) return std::nullopt;
  return fresh->front();
}

}  // namespace tesmora::recorder

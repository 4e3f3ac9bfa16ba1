#pragma once

#include <optional>
#include <vector>

#include "core/point.h"
#include "platform/screen.h"
#include "util/guarded.h"

namespace tesmora::recorder {

using MonitorList = Guarded<std::vector<platform::MonitorInfo>>;

bool monitor_holds(const platform::MonitorInfo& monitor, Point point);

// The first stored monitor that holds the point. When none does (or the
// list cannot be locked), the monitors are listed afresh and the stored list
// replaced; then the first fresh monitor that holds it, else the first fresh
// monitor. nullopt when the listing fails or is empty.
std::optional<platform::MonitorInfo> monitor_for_point(MonitorList& list, platform::Screen& screen, Point point);

}  // namespace tesmora::recorder

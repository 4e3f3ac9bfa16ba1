#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "platform/screen.h"
#include "recorder/element_description.h"

namespace tesmora::recorder {

// The desktop's monitors as last listed.
struct MonitorList {
  std::mutex mutex;
  std::vector<platform::MonitorInfo> monitors;
};

bool monitor_holds(const platform::MonitorInfo& monitor, Point point);

// The first listed monitor that holds the point. When none does, the
// monitors are listed afresh and the stored list replaced; then the first
// fresh monitor that holds it, else the first fresh monitor. nullopt when the
// listing fails or is empty.
std::optional<platform::MonitorInfo> monitor_for_point(MonitorList& list, platform::Screen& screen, Point point);

}  // namespace tesmora::recorder

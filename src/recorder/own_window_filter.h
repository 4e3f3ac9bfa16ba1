#pragma once

#include <string_view>

#include "core/point.h"
#include "platform/window_info.h"

namespace tesmora::recorder {

// Text only development builds carry in their executable's path.
inline constexpr std::string_view kDevelopmentBuildMarker = "tesmora-dev";

// Whether an action at the point belongs to this program. By windows: the
// point lies in one of its visible windows. Otherwise: the foreground
// window's title or executable path names the program.
bool is_click_on_own_app(platform::WindowInfo& windows, Point point, bool by_windows);

}  // namespace tesmora::recorder

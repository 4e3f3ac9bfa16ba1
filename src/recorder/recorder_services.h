#pragma once

// The recorder's platform services from the application handle. A service
// the program was started without (the headless driver has none of them)
// answers like one that is unavailable: no element, no monitor, no window.

#include "core/app.h"
#include "platform/accessibility.h"
#include "platform/screen.h"
#include "platform/window_info.h"

namespace tesmora::recorder {

platform::Accessibility& accessibility_of(core::App& app);
platform::Screen& screen_of(core::App& app);
platform::WindowInfo& window_info_of(core::App& app);

}  // namespace tesmora::recorder

#pragma once

// The recorder's platform services from the application handle. A service
// the program was started without (the headless driver has none of them)
// answers like one that is unavailable: no element, no monitor, no window.

#include "app/app.h"
#include "platform/accessibility.h"
#include "platform/screen.h"
#include "platform/window_info.h"

namespace tesmora::recorder {

platform::Accessibility& accessibility_of(app::App& app);
platform::Screen& screen_of(app::App& app);
platform::WindowInfo& window_info_of(app::App& app);

}  // namespace tesmora::recorder

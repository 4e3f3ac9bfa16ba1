#pragma once

// The headless browser on Linux: Debian's chromium driven over
// --remote-debugging-pipe. Every request of the browser is intercepted at
// the browser level (Fetch domain) and answered by the launch options'
// serve callback or blocked.

#include <memory>

#include "platform/headless_browser.h"

namespace tesmora::platform::linux_backend {

inline constexpr const char* kChromiumExecutable = "/usr/bin/chromium";

std::shared_ptr<HeadlessBrowser> make_chromium_devtools();

}  // namespace tesmora::platform::linux_backend

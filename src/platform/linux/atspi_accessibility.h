#pragma once

#include <chrono>
#include <memory>

#include "platform/accessibility.h"

namespace tesmora::platform::linux_backend {

// The accessibility tree through AT-SPI2. libatspi is not thread-safe, so
// every call runs on one thread of its own, each D-Bus call with a short
// time-out; callers wait for their answer.
std::shared_ptr<Accessibility> make_atspi_accessibility(
    std::chrono::milliseconds call_timeout = std::chrono::milliseconds(500));

}  // namespace tesmora::platform::linux_backend

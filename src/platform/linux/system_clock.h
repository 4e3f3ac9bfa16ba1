#pragma once

#include <memory>

#include "platform/clock.h"

namespace tesmora::platform::linux_backend {

std::shared_ptr<Clock> make_system_clock();

}  // namespace tesmora::platform::linux_backend
